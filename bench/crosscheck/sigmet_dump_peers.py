"""Dumps what Py-ART's and xradar's IRIS readers return for every SIGMET case (peer environment).

Usage: python sigmet_dump_peers.py OUT_DIR. Same neutral form as dump_peers: rays in the
peer's order, masked -> NaN, float32 grids keyed by the moment names _vorlan uses.
Py-ART is asked for the IRIS data type names (file_field_names) so that each field can
be matched to its data type; xradar already uses the ODIM names.
"""

import os
import pathlib
import sys
import warnings

os.environ.setdefault("PYART_QUIET", "1")

import numpy as np  # noqa: E402
import pyart  # noqa: E402
import xradar  # noqa: E402

import dump_peers  # noqa: E402
import sigmet_cases  # noqa: E402
import sweepdump  # noqa: E402

# IRIS data type names (as Py-ART spells them) to the moment names of _vorlan; the
# 8-bit name of a pair stands first, so it supplies the moment where both are present.
# A type without an entry keeps its IRIS name with the "DB_" prefix, as xradar names it.
MOMENTS = {"DBT": "DBTH", "DBZ": "DBZH", "VEL": "VRADH", "WIDTH": "WRADH", "ZDR": "ZDR",
           "KDP": "KDP", "PHIDP": "PHIDP", "SQI": "SQIH", "RHOHV": "RHOHV",
           "DBT2": "DBTH", "DBZ2": "DBZH", "VEL2": "VRADH", "WIDTH2": "WRADH", "ZDR2": "ZDR",
           "KDP2": "KDP", "RHOHV2": "RHOHV", "SQI2": "SQIH", "PHIDP2": "PHIDP",
           "SNR16": "SNRH", "HCLASS": "DB_HCLASS", "DBTE8": "DB_DBTE8", "DBZE8": "DB_DBZE8"}


def _axis(range_m):
    """The moments of a sweep share the file's output bins: step 0 has compare match gates
    by bin number, and the range vectors themselves are compared apart."""
    return [float(range_m[0]), 0.0, int(range_m.size)]


def header_view(path):
    """No sweeps: the header values the readers' choices rest on (Py-ART's altitude and gate
    spacing, _vorlan's altitude: radar altitude or ground plus tower; whether rays have
    extended headers), as Py-ART's SigmetFile reads them."""
    from pyart.io._sigmetfile import SigmetFile

    sigmet = SigmetFile(str(path))
    try:
        ingest = sigmet.ingest_header["ingest_configuration"]
        task_range = sigmet.ingest_header["task_configuration"]["task_range_info"]
        product_end = sigmet.product_hdr["product_end"]
        return [], {"product_ground_height_m": int(product_end["ground_height"]),
                "number_bins": int(product_end["number_bins"]),
                "height_site_m": int(ingest["height_site"]), "height_radar_m": int(ingest["height_radar"]),
                "altitude_radar_cm": int(ingest["altitude_radar"]),
                "first_bin_range_cm": int(task_range["first_bin_range"]),
                "last_bin_range_cm": int(task_range["last_bin_range"]),
                "step_output_cm": int(task_range["step_output_bins"]),
                "extended_headers": "XHDR" in sigmet.data_type_names}
    finally:
        sigmet.close()


def pyart_view(path):
    """Py-ART's read_sigmet with the IRIS type names, sweep by sweep, in file order."""
    radar = pyart.io.read_sigmet(str(path), file_field_names=True)
    modes = [sweepdump.as_text(m) for m in radar.sweep_mode["data"]]
    base = np.datetime64(radar.time["units"].split("since ")[1].rstrip("Z"), "s")
    base = float(base.astype("datetime64[s]").astype(np.int64))
    ranked = list(MOMENTS)
    names = {}  # moment name -> Py-ART field, the 8-bit type of a pair first
    for field in sorted(radar.fields, key=lambda f: ranked.index(f) if f in MOMENTS else len(ranked)):
        names.setdefault(MOMENTS.get(field, "DB_" + field), field)
    range_m = np.asarray(radar.range["data"], dtype=np.float32)
    sweeps = []
    for i in range(radar.nsweeps):
        rays = radar.get_slice(i)
        moments = {moment: dump_peers._as_nan_f32(radar.fields[field]["data"][rays])
                   for moment, field in names.items()}
        sweeps.append({
            "number": i,
            "azimuth": np.asarray(radar.azimuth["data"][rays], dtype=np.float32),
            "elevation": np.asarray(radar.elevation["data"][rays], dtype=np.float32),
            "time": base + np.asarray(radar.time["data"][rays], dtype=np.float64),
            "range": range_m,
            "moments": moments,
            "notes": {"fixed_angle": float(radar.fixed_angle["data"][i]), "sweep_mode": modes[i],
                      "axes": {m: _axis(range_m) for m in moments}},
        })
    site = [float(radar.latitude["data"][0]), float(radar.longitude["data"][0]),
            float(radar.altitude["data"][0])]
    return sweeps, {"site": site, "instrument_name": sweepdump.as_text(radar.metadata.get("instrument_name"))}


def xradar_view(path):
    """xradar's IRIS backend, one DataTree group per sweep, in the order it returns rays."""
    tree = xradar.io.open_iris_datatree(str(path))
    groups = sorted((name for name in tree.children if name.startswith("sweep_")),
                    key=lambda name: int(name.split("_")[1]))
    sweeps = []
    for name in groups:
        ds = tree[name].to_dataset()
        ray_dim = next(d for d in ds.dims if d != "range")  # azimuth, or elevation for RHI
        mode = str(ds["sweep_mode"].values)
        range_m = np.asarray(ds["range"].values, dtype=np.float32)
        moments = {var: np.asarray(ds[var].values, dtype=np.float32)
                   for var in ds.data_vars if ds[var].dims == (ray_dim, "range")}
        times = ds["time"].values.astype("datetime64[ns]").astype(np.int64) / 1e9
        sweeps.append({
            "number": int(name.split("_")[1]),
            "azimuth": np.asarray(ds["azimuth"].values, dtype=np.float32),
            "elevation": np.asarray(ds["elevation"].values, dtype=np.float32),
            "time": np.asarray(times, dtype=np.float64),
            "range": range_m,
            "moments": moments,
            "notes": {"fixed_angle": float(ds["sweep_fixed_angle"].values), "sweep_mode": mode,
                      "axes": {m: _axis(range_m) for m in moments}},
        })
    site = [float(tree.ds["latitude"].values), float(tree.ds["longitude"].values),
            float(tree.ds["altitude"].values)]
    name = tree.attrs.get("instrument_name")
    return sweeps, {"site": site, "instrument_name": sweepdump.as_text(name)}


READERS = {"headers": header_view, "pyart": pyart_view, "xradar": xradar_view}


def main():
    out_dir = pathlib.Path(sys.argv[1])
    out_dir.mkdir(parents=True, exist_ok=True)
    warnings.simplefilter("ignore")  # both peers warn that their IRIS entry points are deprecated
    for case in sigmet_cases.all_cases():
        for reader, view in READERS.items():
            sweepdump.dump(out_dir, reader, case.name, view, case.path)
        print(f"peers: {case.name}", flush=True)


if __name__ == "__main__":
    main()
