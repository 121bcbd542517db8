"""Dumps what _vorlan returns for every CfRadial1 case (project environment).

Usage: python cfradial1_dump_vorlan.py OUT_DIR. As dump_vorlan, with read_cfradial1 on each
file's path and sweeps numbered by position. Grids are turned physical with the moment's
own attributes (stored x scale_factor + add_offset in float32, gates equal to fill_value
set to NaN), as a user of the module would; times stay as stored.
"""

import numpy as np

import _vorlan
import cfradial1_cases
import dump_vorlan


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


def cfradial1_view(case):
    volume = _vorlan.read_cfradial1(str(case.path))
    sweeps, info = dump_vorlan.volume_view(volume, physical, lambda sweep, index: index)
    metadata = volume.metadata
    return sweeps, {**info, "coverage": [metadata.time_coverage_start, metadata.time_coverage_end]}


if __name__ == "__main__":
    dump_vorlan.main(cfradial1_cases.all_cases, cfradial1_view)
