"""Times whole reads of every SIGMET case with one reader; writes medians as timing does.

Usage: python sigmet_timing.py READER OUT.json [REPEATS]; READER is vorlan or floor
(project environment), pyart or xradar (peer environment). A whole read starts from the
file's path and ends when every moment of every sweep is a NumPy array. The floor reads
the file once and writes each cell of the grids a _vorlan read gives once, holding them
all at once as a read does.
"""

import os
import warnings

import sigmet_cases
import timing


def _vorlan_reader():
    import _vorlan
    import vorlan_read

    def read(case):
        vorlan_read.take_sweeps(_vorlan.read_sigmet(str(case.path)))
    return read


def _floor_reader():
    import _vorlan
    import numpy

    shapes = {}

    def read(case):
        if case.name not in shapes:  # untimed: the first read of a case is not counted
            volume = _vorlan.read_sigmet(str(case.path))
            sweeps = [volume.get_sweep(index) for index in range(volume.num_sweeps)]
            shapes[case.name] = [sweep.get_moment(name).shape for sweep in sweeps for name in sweep.moment_names()]
        with open(case.path, "rb") as stream:
            stream.read()
        # All held at once, as a read returns them.
        grids = [numpy.full(shape, numpy.nan, dtype=numpy.float32) for shape in shapes[case.name]]
        del grids
    return read


def _pyart_reader():
    os.environ.setdefault("PYART_QUIET", "1")
    import pyart
    warnings.simplefilter("ignore")

    def read(case):
        pyart.io.read_sigmet(str(case.path), file_field_names=True)  # every data type, at once
    return read


def _xradar_reader():
    import xradar
    warnings.simplefilter("ignore")

    def read(case):
        xradar.io.open_iris_datatree(str(case.path)).load()  # the moments load lazily otherwise
    return read


READERS = {"vorlan": _vorlan_reader, "floor": _floor_reader, "pyart": _pyart_reader, "xradar": _xradar_reader}

if __name__ == "__main__":
    timing.main(READERS, sigmet_cases.all_cases)
