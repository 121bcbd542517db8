"""Dumps what _vorlan returns for every CfRadial1 case (project environment).

Usage: python cfradial1_dump_vorlan.py OUT_DIR. Grids are turned physical with the
moment's own attributes (stored x scale_factor + add_offset in float32, gates equal to
fill_value set to NaN), as a user of the module would; times stay as stored.
"""

import pathlib
import sys

import numpy as np

import _vorlan
import cfradial1_cases
import sweepdump


def physical(moment):
    stored = moment.data()
    values = stored.copy()
    if moment.scale_factor is not None:
        values = values * np.float32(moment.scale_factor)
    if moment.add_offset is not None:
        values = values + np.float32(moment.add_offset)
    if moment.fill_value is not None:
        values[stored == np.float32(moment.fill_value)] = np.nan
    return values.astype(np.float32)


def vorlan_view(case):
    volume = _vorlan.read_cfradial1(str(case.path))
    metadata = volume.metadata
    sweeps = []
    for index in range(volume.num_sweeps):
        sweep = volume.get_sweep(index)
        grids = {name: physical(sweep.get_moment(name)) for name in sweep.moment_names()}
        sweeps.append({"number": index, "azimuth": np.asarray(sweep.azimuth),
                       "elevation": np.asarray(sweep.elevation), "time": np.asarray(sweep.time),
                       "range": np.asarray(sweep.range), "moments": grids,
                       "notes": {"fixed_angle": float(np.float32(sweep.fixed_angle))}})
    info = {"site": [metadata.latitude, metadata.longitude, metadata.altitude],
            "coverage": [metadata.time_coverage_start, metadata.time_coverage_end]}
    return sweeps, info


def main():
    out_dir = pathlib.Path(sys.argv[1])
    out_dir.mkdir(parents=True, exist_ok=True)
    for case in cfradial1_cases.all_cases():
        try:
            sweeps, info = vorlan_view(case)
            info["error"] = None
        except Exception as error:  # a refused file is a result to compare, not a crash
            sweeps, info = [], {"error": f"{type(error).__name__}: {error}"}
        sweepdump.save(sweepdump.case_file(out_dir, "vorlan", case.name), sweeps,
                       {**info, "reader": "vorlan", "case": case.name})
        print(f"_vorlan: {case.name}", flush=True)


if __name__ == "__main__":
    main()
