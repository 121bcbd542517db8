"""Dumps what Py-ART and xradar return for every CfRadial1 case, and the time coverage
netCDF4 reads from the file (peer environment).

Usage: python cfradial1_dump_peers.py OUT_DIR. Both peers mask and scale on reading
(netCDF4 and xarray apply _FillValue, scale_factor and add_offset); masked gates become
NaN. Times are seconds since the time variable's reference, as the file stores them.
"""

import datetime
import os
import pathlib
import sys
import warnings

import numpy as np

import cfradial1_cases
import sweepdump

os.environ.setdefault("PYART_QUIET", "1")
warnings.simplefilter("ignore")

COVERAGE = ("time_coverage_start", "time_coverage_end")


def _grid(values):
    return np.ma.filled(np.ma.asarray(values).astype(np.float32), np.nan)


def _seconds_format(when):
    return when.strftime("%Y-%m-%dT%H:%M:%SZ")


def netcdf4_coverage(path):
    """Each end from the global attribute, else the variable, else the time variable's span."""
    import netCDF4
    with netCDF4.Dataset(path) as ds:
        times = ds["time"]
        span = netCDF4.num2date([times[:].min(), times[:].max()], times.units,
                                only_use_cftime_datetimes=False, only_use_python_datetimes=True)
        found = []
        for end, name in enumerate(COVERAGE):
            text = getattr(ds, name, None)
            if not isinstance(text, str) and name in ds.variables:
                variable = ds[name]
                text = variable[:].tobytes().split(b"\0")[0].decode().rstrip(" ") \
                    if variable.dtype != str else variable[...].item()
            if text:
                stated = datetime.datetime.fromisoformat(text).astimezone(datetime.timezone.utc)
                found.append((_seconds_format(stated), name))
            else:
                found.append((_seconds_format(span[end]), "time"))
        return [text for text, _ in found], [source for _, source in found]


def netcdf4_variables(path):
    """What the peers' masking rests on: each variable's stored type and whether it has a
    _FillValue (netCDF4 masks netCDF's default fill value where it has none), the time
    variable's units text, and each sweep's sweep_mode row as stored (NUL bytes kept)."""
    import netCDF4
    with netCDF4.Dataset(path) as ds:
        stored = {name: {"dtype": variable.dtype.str if variable.dtype != str else "str",
                         "has_fill": "_FillValue" in variable.ncattrs(),
                         "scale_factor": float(getattr(variable, "scale_factor", 1.0)),
                         "add_offset": float(getattr(variable, "add_offset", 0.0))}
                  for name, variable in ds.variables.items()}
        modes = None
        if "sweep_mode" in ds.variables and ds["sweep_mode"].ndim == 2 and ds["sweep_mode"].dtype.kind == "S":
            variable = ds["sweep_mode"]
            variable.set_auto_chartostring(False)
            variable.set_auto_mask(False)
            modes = [bytes(row).decode("latin-1") for row in np.asarray(variable[:]).view(f"S{variable.shape[1]}")[:, 0]]
        return stored, getattr(ds["time"], "units", None) if "time" in ds.variables else None, modes


def netcdf4_ray_span(path):
    """The stored sweep_end_ray_index and the number of rays of time, which the peers slice the rays with (None
    where the file lacks either)."""
    import netCDF4
    with netCDF4.Dataset(path) as ds:
        if "sweep_end_ray_index" not in ds.variables or "time" not in ds.variables:
            return {"sweep_end_ray_index": None, "time_rays": None}
        ends = ds["sweep_end_ray_index"]
        ends.set_auto_mask(False)
        return {"sweep_end_ray_index": [int(end) for end in np.asarray(ends[:]).ravel()],
                "time_rays": int(ds["time"].shape[0])}


def netcdf4_view(path):
    """No sweeps: the time coverage and the facts of netcdf4_variables and netcdf4_ray_span, as netCDF4 reads
    them."""
    coverage, sources = netcdf4_coverage(path)
    stored, time_units, modes = netcdf4_variables(path)
    return [], {"coverage": coverage, "coverage_sources": sources, "variables": stored, "time_units": time_units,
                "sweep_mode_rows": modes, **netcdf4_ray_span(path)}


def pyart_view(path):
    import pyart
    radar = pyart.io.read_cfradial(str(path))
    name = radar.metadata.get("instrument_name")
    sweeps = []
    for index in range(radar.nsweeps):
        rays = radar.get_slice(index)
        sweeps.append({"number": index,
                       "azimuth": radar.azimuth["data"][rays].astype(np.float32),
                       "elevation": radar.elevation["data"][rays].astype(np.float32),
                       "time": np.asarray(radar.time["data"][rays], dtype=np.float64),
                       "range": radar.range["data"].astype(np.float32),
                       "moments": {name: _grid(field["data"][rays]) for name, field in radar.fields.items()},
                       "notes": {"fixed_angle": float(np.float32(radar.fixed_angle["data"][index])),
                                 "sweep_mode": sweepdump.as_text(radar.sweep_mode["data"][index]).strip()}})
    site = [float(np.ma.filled(radar.latitude["data"].ravel()[0], np.nan)),
            float(np.ma.filled(radar.longitude["data"].ravel()[0], np.nan)),
            float(np.ma.filled(radar.altitude["data"].ravel()[0], np.nan))]
    return sweeps, {"site": site, "instrument_name": sweepdump.as_text(name)}


def xradar_view(path):
    import cftime
    import netCDF4
    import xradar
    with netCDF4.Dataset(path) as ds:
        units = ds["time"].units
    base = np.datetime64(cftime.num2date(0, units, only_use_cftime_datetimes=False,
                                         only_use_python_datetimes=True).replace(tzinfo=None), "ns")
    tree = xradar.io.open_cfradial1_datatree(str(path))
    sweeps = []
    for index, group in enumerate(sorted((k for k in tree.children if k.startswith("sweep_")),
                                         key=lambda k: int(k.split("_")[1]))):
        ds = tree[group].to_dataset().load()
        first = ds["time"].dims[0]
        moments = {name: _grid(ds[name].values) for name in ds.data_vars
                   if ds[name].dims == (first, "range")}
        sweeps.append({"number": index,
                       "azimuth": ds["azimuth"].values.astype(np.float32),
                       "elevation": ds["elevation"].values.astype(np.float32),
                       "time": (ds["time"].values - base) / np.timedelta64(1, "s"),
                       "range": ds["range"].values.astype(np.float32),
                       "moments": moments,
                       "notes": {"fixed_angle": float(np.float32(ds["sweep_fixed_angle"].values)),
                                 "sweep_mode": sweepdump.as_text(ds["sweep_mode"].values).strip()}})
    root = tree.ds
    site = [float(root[part].values.ravel()[0]) for part in ("latitude", "longitude", "altitude")]
    name = tree.attrs.get("instrument_name")
    return sweeps, {"site": site, "instrument_name": sweepdump.as_text(name)}


def main():
    out_dir = pathlib.Path(sys.argv[1])
    out_dir.mkdir(parents=True, exist_ok=True)
    for case in cfradial1_cases.all_cases():
        for reader, view in (("netcdf4", netcdf4_view), ("pyart", pyart_view), ("xradar", xradar_view)):
            sweepdump.dump(out_dir, reader, case.name, view, case.path)
        print(f"peers: {case.name}", flush=True)


if __name__ == "__main__":
    main()
