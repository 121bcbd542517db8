"""Times whole reads of every CfRadial1 case with one reader (see timing.py).

Usage: python cfradial1_timing.py READER OUT.json [REPEATS [UNTIMED]]; READER is vorlan (project
environment), netcdf4, pyart or xradar (peer environment). netcdf4 is the bare floor:
every variable of the file read once as stored, no masking or scaling. A _vorlan read
ends when every grid is a NumPy array, a Py-ART read when every field's data is there,
an xradar read when every sweep's dataset is loaded.
"""

import os
import warnings

import cfradial1_cases
import timing


def _vorlan_reader():
    import _vorlan

    def read(case):
        volume = _vorlan.read_cfradial1(str(case.path))
        for index in range(volume.num_sweeps):
            sweep = volume.get_sweep(index)
            for name in sweep.moment_names():
                sweep.get_moment(name).data()
    return read


def _netcdf4_reader():
    import netCDF4

    def read(case):
        with netCDF4.Dataset(case.path) as ds:
            ds.set_auto_maskandscale(False)
            for variable in ds.variables.values():
                variable[...]
    return read


def _pyart_reader():
    os.environ.setdefault("PYART_QUIET", "1")
    import pyart
    warnings.simplefilter("ignore")

    def read(case):
        radar = pyart.io.read_cfradial(str(case.path))
        for field in radar.fields.values():
            field["data"]  # noqa: B018 (fields may load lazily; all are taken here)
    return read


def _xradar_reader():
    import xradar
    warnings.simplefilter("ignore")

    def read(case):
        tree = xradar.io.open_cfradial1_datatree(str(case.path))
        for group in tree.children:
            tree[group].to_dataset().load()
    return read


READERS = {"vorlan": _vorlan_reader, "netcdf4": _netcdf4_reader, "pyart": _pyart_reader,
           "xradar": _xradar_reader}


if __name__ == "__main__":
    timing.main(READERS, cfradial1_cases.all_cases)
