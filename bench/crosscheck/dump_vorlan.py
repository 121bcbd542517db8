"""Dumps what _vorlan returns for every case (project environment).

Usage: python dump_vorlan.py OUT_DIR. Writes one sweepdump file per case, sweeps in the
volume's order and rays in the order the module returns them (azimuth order).
"""

import pathlib
import sys

import numpy as np

import cases
import sweepdump
import vorlan_read


def vorlan_view(case):
    return volume_view(vorlan_read.read_volume(case))


def volume_view(volume):
    """Every sweep of a VolumeData in sweepdump form, and the volume's info."""
    metadata = volume.metadata
    sweeps = []
    for sweep, grids in vorlan_read.take_sweeps(volume):
        sweeps.append({
            "number": sweep.sweep_number,
            "azimuth": np.asarray(sweep.azimuth),
            "elevation": np.asarray(sweep.elevation),
            "time": np.asarray(sweep.time),
            "range": np.asarray(sweep.range),
            "moments": grids,
            "notes": {"fixed_angle": sweep.fixed_angle, "is_complete": sweep.is_complete},
        })
    info = {"site": [metadata.latitude, metadata.longitude, metadata.altitude],
            "incomplete_sweeps": list(metadata.incomplete_sweeps)}
    return sweeps, info


def main(all_cases=cases.all_cases, view=vorlan_view):
    out_dir = pathlib.Path(sys.argv[1])
    out_dir.mkdir(parents=True, exist_ok=True)
    for case in all_cases():
        try:
            sweeps, info = view(case)
            info["error"] = None
        except Exception as error:  # a refused file is a result to compare, not a crash
            sweeps, info = [], {"error": f"{type(error).__name__}: {error}"}
        target = sweepdump.case_file(out_dir, "vorlan", case.name)
        sweepdump.save(target, sweeps, {**info, "reader": "vorlan", "case": case.name})
        print(f"_vorlan: {case.name}", flush=True)


if __name__ == "__main__":
    main()
