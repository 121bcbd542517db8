"""Dumps what the peer readers Py-ART, MetPy and xradar return for every case (peer environment).

Usage: python dump_peers.py OUT_DIR. The peers are oracles only: this reads their public
results (Py-ART's Radar and NEXRADLevel2File, MetPy's Level2File, xradar's DataTree) and
writes them in the neutral form of sweepdump, with no value changed beyond masked -> NaN
and float32.
"""

import copy
import datetime
import io
import logging
import os
import pathlib
import re
import sys
import warnings

os.environ.setdefault("PYART_QUIET", "1")

import metpy.io  # noqa: E402
import metpy.io.nexrad  # noqa: E402
import numpy as np  # noqa: E402
import pyart  # noqa: E402
import xradar  # noqa: E402
from pyart.io import nexrad_common  # noqa: E402
from pyart.io.nexrad_level2 import NEXRADLevel2File  # noqa: E402

import cases  # noqa: E402
import sweepdump  # noqa: E402

# Py-ART converts a station's altitude from feet to metres in its table itself, again at every
# lookup; each read starts from the table as shipped, as in a fresh interpreter.
_STATIONS = copy.deepcopy(nexrad_common.NEXRAD_LOCATIONS)
_INTERPOLATED = re.compile(r"interpolating data in scans \[([\d, ]*)\] for moment (\w+)")
_DROPPED = re.compile(r"Dropped \d+ incomplete sweep\(s\): \[([\d, ]*)\]")
_PYART_FIELDS = {"reflectivity": "REF", "velocity": "VEL", "spectrum_width": "SW",
                 "differential_reflectivity": "ZDR", "differential_phase": "PHI",
                 "cross_correlation_ratio": "RHO", "clutter_filter_power_removed": "CFP"}


def _as_nan_f32(masked):
    return np.ma.filled(np.ma.asarray(masked).astype(np.float32), np.nan)


def _station_entry(name):
    """Latitude, longitude and altitude (feet converted to metres once) of Py-ART's table as shipped."""
    entry = _STATIONS.get(name.upper())
    return None if entry is None else [entry["lat"], entry["lon"], entry["elev"] * 0.3048]


def pyart_view(data):
    """Py-ART's read_nexrad_archive, sweep by sweep, with the interpolations it reports."""
    nexrad_common.NEXRAD_LOCATIONS.update(copy.deepcopy(_STATIONS))
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        radar = pyart.io.read_nexrad_archive(io.BytesIO(data))
    messages = sorted({str(w.message) for w in caught})
    interpolated = {}
    for text in messages:
        match = _INTERPOLATED.search(text)
        if match:
            scans = [int(s) for s in match.group(1).split(",") if s.strip()]
            interpolated[sweepdump.ODIM_NAMES[match.group(2)]] = scans
    # Each moment's own gate geometry, and the un-interpolated gates of the scans
    # Py-ART regridded, for a like-for-like check.
    level2 = NEXRADLevel2File(io.BytesIO(data))
    scan_info = level2.scan_info()
    base = datetime.datetime.strptime(radar.time["units"], "seconds since %Y-%m-%dT%H:%M:%SZ")
    base = base.replace(tzinfo=datetime.timezone.utc).timestamp()
    vcp_angles = np.asarray(radar.fixed_angle["data"], dtype=np.float64)
    modes = [sweepdump.as_text(m) for m in radar.sweep_mode["data"]]
    sweeps = []
    for i in range(radar.nsweeps):
        rays = slice(int(radar.sweep_start_ray_index["data"][i]),
                     int(radar.sweep_end_ray_index["data"][i]) + 1)
        moments = {}
        for field, nexrad_name in _PYART_FIELDS.items():
            if field in radar.fields:
                moments[sweepdump.ODIM_NAMES[nexrad_name]] = _as_nan_f32(
                    radar.fields[field]["data"][rays])
        notes = {"fixed_angle": float(vcp_angles[i]), "sweep_mode": modes[i], "axes": {
            sweepdump.ODIM_NAMES[m]: [float(first), float(step), int(count)]
            for m, first, step, count in zip(scan_info[i]["moments"], scan_info[i]["first_gate"],
                                             scan_info[i]["gate_spacing"], scan_info[i]["ngates"])}}
        for name, scans in interpolated.items():
            if i in scans:
                nexrad_name = next(k for k, v in sweepdump.ODIM_NAMES.items() if v == name)
                moments[name + "~raw"] = _as_nan_f32(
                    level2.get_data(nexrad_name, radar.ngates, scans=[i]))
                notes.setdefault("interpolated", []).append(name)
        sweeps.append({
            "number": i + 1,  # Py-ART gathers scan i from the radials of elevation number i+1
            "azimuth": np.asarray(radar.azimuth["data"][rays], dtype=np.float32),
            "elevation": np.asarray(radar.elevation["data"][rays], dtype=np.float32),
            "time": base + np.asarray(radar.time["data"][rays], dtype=np.float64),
            "range": np.asarray(radar.range["data"], dtype=np.float32),
            "moments": moments,
            "notes": notes,
        })
    site = [float(radar.latitude["data"][0]), float(radar.longitude["data"][0]),
            float(radar.altitude["data"][0])]
    name = sweepdump.as_text(radar.metadata.get("instrument_name"))
    info = {"warnings": messages, "site": site, "instrument_name": name,
            # What Py-ART's own choices rest on: the record type (MSG_1 volumes take the
            # fixed angle from their radials) and, for TDWR stations, its own site table.
            "legacy": level2._msg_type == "1",
            "pattern_cuts": len(level2.vcp["cut_parameters"]) if level2.vcp is not None else 0,
            "station_table": _station_entry(name) if name and name.startswith("T") else None}
    return sweeps, info


def _metpy_radial_parts(radial):
    """(header, {name: (block header, values)}) of a MetPy MSG_31 or MSG_1 radial."""
    if hasattr(radial, "moments"):
        return radial.header, radial.moments
    header, moments = radial
    return header, moments


class _LogRecords(logging.Handler):
    def __init__(self):
        super().__init__(logging.WARNING)
        self.texts = set()

    def emit(self, record):
        self.texts.add(record.getMessage())


def metpy_view(data):
    """MetPy's Level2File, sweep by sweep; empty placeholder sweeps are skipped."""
    handler = _LogRecords()
    logger = logging.getLogger("metpy.io.nexrad")
    logger.addHandler(handler)
    try:
        level2 = metpy.io.Level2File(io.BytesIO(data))
    finally:
        logger.removeHandler(handler)
    sweeps = []
    for index, radials in enumerate(level2.sweeps):
        if not radials:
            continue
        headers = [_metpy_radial_parts(r)[0] for r in radials]
        blocks = [_metpy_radial_parts(r)[1] for r in radials]
        names = []
        for moment_blocks in blocks:
            for key in moment_blocks:
                name = key.decode() if isinstance(key, bytes) else key
                if name not in names:
                    names.append(name)
        moments, axes = {}, {}
        for name in names:
            per_ray = [b.get(name.encode()) or b.get(name) for b in blocks]
            width = max(len(v[1]) for v in per_ray if v is not None)
            grid = np.full((len(radials), width), np.nan, dtype=np.float32)
            for r, entry in enumerate(per_ray):
                if entry is not None:
                    grid[r, :len(entry[1])] = entry[1]
            first = next(v[0] for v in per_ray if v is not None)
            odim = sweepdump.ODIM_NAMES[name]
            moments[odim] = grid
            axes[odim] = [first.first_gate * 1000.0, first.gate_width * 1000.0,
                          int(first.num_gates)]
        longest = max(axes, key=lambda n: axes[n][2])
        first_m, step_m, count = axes[longest]
        sweeps.append({
            "number": index + 1,  # MetPy files radials under their elevation number
            "azimuth": np.array([h.az_angle for h in headers], dtype=np.float32),
            "elevation": np.array([h.el_angle for h in headers], dtype=np.float32),
            "time": np.array([(h.date - 1) * 86400.0 + h.time_ms / 1000.0 for h in headers]),
            "range": (first_m + np.arange(count) * step_m).astype(np.float32),
            "moments": moments,
            "notes": {"axes": axes, "first_el_num": int(headers[0].el_num)},
        })
    info = {"warnings": sorted(handler.texts), "instrument_name": sweepdump.as_text(getattr(level2, "stid", None))}
    block = _volume_block(level2)
    if block is not None:
        latitude, longitude, site_height_m, feedhorn_height_m = block
        info["site"] = [latitude, longitude, site_height_m + feedhorn_height_m]
    return sweeps, info


def _volume_block(level2):
    """Latitude, longitude, site height and feedhorn height of the first volume block, as
    MetPy decodes them (None without one)."""
    first = next((radial for radials in level2.sweeps for radial in radials), None)
    block = getattr(first, "vol_consts", None)
    if block is None:
        return None
    return [float(block.lat), float(block.lon), float(block.site_amsl), float(block.feedhorn_agl)]


def _radial_sweep(number, radials):
    """What the file holds for one sweep, as MetPy decodes its radials: how many radials carry
    each moment, the first radial's elevation, whether the last ends the elevation, and each
    moment's gate geometries (first gate and spacing in metres, the legacy fields read
    signed, and gate count) and scales and offsets."""
    headers = [_metpy_radial_parts(r)[0] for r in radials]
    counts, geometry, scales = {}, {}, {}
    for radial in radials:
        for key, (block, _) in _metpy_radial_parts(radial)[1].items():
            name = sweepdump.ODIM_NAMES[key.decode() if isinstance(key, bytes) else key]
            counts[name] = counts.get(name, 0) + 1
            geometry.setdefault(name, set()).add((round(block.first_gate * 1000.0, 3),
                                                  round(block.gate_width * 1000.0, 3), int(block.num_gates)))
            scales.setdefault(name, set()).add((float(block.scale), float(block.offset)))
    return {"number": number, "radials": len(radials), "moment_radials": counts,
            "first_elevation": float(headers[0].el_angle),
            "ends": bool(headers[-1].rad_status & metpy.io.nexrad.END_ELEVATION),
            "geometry": {n: sorted(v) for n, v in geometry.items()},
            "scales": {n: sorted(v) for n, v in scales.items()}}


def input_view(data):
    """No sweeps: what the input itself shows, for the causes: whether it starts with the
    24-byte volume header, and as MetPy decodes it (None where MetPy cannot read the input)
    its volume block, record type and each sweep's radials (_radial_sweep)."""
    try:
        level2 = metpy.io.Level2File(io.BytesIO(data))
    except Exception:
        level2 = None
    radials = [r for sweep in level2.sweeps for r in sweep] if level2 else []
    return [], {"volume_header": data[:4] in (b"AR2V", b"ARCH"),
                "volume_block": _volume_block(level2) if level2 else None,
                "legacy": bool(radials) and not hasattr(radials[0], "moments"),
                "radial_sweeps": [_radial_sweep(i + 1, s) for i, s in enumerate(level2.sweeps) if s] if level2 else []}


def _seconds(times):
    return times.astype("datetime64[ns]").astype(np.int64) / 1e9


def xradar_view(source):
    """xradar's Level II backend, one DataTree group per sweep (numbered from 0 in elevation
    order), its rays in the order it returns them. Beside each moment, its stored codes
    ("~code", read again without mask and scale); the sweeps its warning says it dropped."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        tree = xradar.io.open_nexradlevel2_datatree(source)
        coded = xradar.io.open_nexradlevel2_datatree(source, mask_and_scale=False)
    messages = sorted({str(w.message) for w in caught if "deprecated" not in str(w.message)})
    dropped = [int(i) + 1 for match in map(_DROPPED.search, messages) if match
               for i in match.group(1).split(",") if i.strip()]
    sweeps = []
    for name in sorted((n for n in tree.children if n.startswith("sweep_")), key=lambda n: int(n.split("_")[1])):
        ds, codes = tree[name].to_dataset(), coded[name].to_dataset()
        if not np.array_equal(ds["azimuth"].values, codes["azimuth"].values):
            raise ValueError(f"{name}: the stored codes come in another ray order")
        ray_dim = next(d for d in ds.dims if d != "range")
        range_m = np.asarray(ds["range"].values, dtype=np.float32)
        step = float(ds["range"].attrs.get("meters_between_gates", range_m[1] - range_m[0]))
        moments = {}
        for var in ds.data_vars:
            if ds[var].dims == (ray_dim, "range"):
                moments[var] = np.asarray(ds[var].values, dtype=np.float32)
                moments[var + "~code"] = np.asarray(codes[var].values, dtype=np.float32)
        sweeps.append({
            "number": int(ds["sweep_number"].values) + 1,
            "azimuth": np.asarray(ds["azimuth"].values, dtype=np.float32),
            "elevation": np.asarray(ds["elevation"].values, dtype=np.float32),
            "time": _seconds(ds["time"].values),
            "range": range_m,
            "moments": moments,
            "notes": {"fixed_angle": float(ds["sweep_fixed_angle"].values), "sweep_mode": str(ds["sweep_mode"].values),
                      "axes": {m: [float(range_m[0]), step, int(range_m.size)] for m in moments if "~" not in m}},
        })
    info = {"warnings": messages, "dropped_sweeps": dropped,
            "instrument_name": sweepdump.as_text(tree.attrs.get("instrument_name"))}
    if "latitude" in tree.ds:
        info["site"] = [float(tree.ds[k].values) for k in ("latitude", "longitude", "altitude")]
    return sweeps, info


READERS = {"input": input_view, "pyart": pyart_view, "metpy": metpy_view}


def dump_case(case, out_dir):
    data = case.data()
    for reader, view in READERS.items():
        sweepdump.dump(out_dir, reader, case.name, view, data)
    sweepdump.dump(out_dir, "xradar", case.name, xradar_view, case.xradar_input())


def main():
    out_dir = pathlib.Path(sys.argv[1])
    out_dir.mkdir(parents=True, exist_ok=True)
    for case in cases.all_cases():
        dump_case(case, out_dir)
        print(f"peers: {case.name}", flush=True)


if __name__ == "__main__":
    main()
