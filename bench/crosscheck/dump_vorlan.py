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


def volume_view(volume, grid=lambda moment: moment.data(), number=lambda sweep, index: sweep.sweep_number):
    """Every sweep of a VolumeData in sweepdump form, and the volume's info. grid turns a
    MomentData into the grid compared, number names each sweep as the peers do."""
    metadata = volume.metadata
    sweeps = []
    for index in range(volume.num_sweeps):
        sweep = volume.get_sweep(index)
        sweeps.append({
            "number": number(sweep, index),
            "azimuth": np.asarray(sweep.azimuth),
            "elevation": np.asarray(sweep.elevation),
            "time": np.asarray(sweep.time),
            "range": np.asarray(sweep.range),
            "moments": {name: grid(sweep.get_moment(name)) for name in sweep.moment_names()},
            "notes": {"fixed_angle": float(np.float32(sweep.fixed_angle)), "sweep_mode": sweep.sweep_mode,
                      "is_complete": sweep.is_complete},
        })
    info = {"site": [metadata.latitude, metadata.longitude, metadata.altitude],
            "instrument_name": metadata.instrument_name,
            "incomplete_sweeps": list(metadata.incomplete_sweeps)}
    return sweeps, info


def main(all_cases=cases.all_cases, view=vorlan_view):
    """Dumps view(case) of every case; a refused file is dumped as its error."""
    out_dir = pathlib.Path(sys.argv[1])
    out_dir.mkdir(parents=True, exist_ok=True)
    for case in all_cases():
        sweepdump.dump(out_dir, "vorlan", case.name, view, case)
        print(f"_vorlan: {case.name}", flush=True)


if __name__ == "__main__":
    main()
