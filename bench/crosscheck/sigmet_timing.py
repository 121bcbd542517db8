"""Times whole reads of SIGMET cases with one reader; writes medians as timing does.

Usage: python sigmet_timing.py READER OUT.json [REPEATS [UNTIMED]] [--files NAME,...]; READER
is vorlan or floor (project environment), pyart or xradar (peer environment). A whole read
starts from the file's path and ends when every moment of every sweep is a NumPy array. The
floor reads the file once and writes each cell of the grids a _vorlan read gives once, into
one fresh array. Every file of the sigmet folder is read, in name order, or with --files the
files named (names within the folder), in the order given; each file's untimed and timed
reads come before the next file's.
"""

import os
import sys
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

    cells = {}

    def read(case):
        if case.name not in cells:  # untimed: the first read of a case is not counted
            volume = _vorlan.read_sigmet(str(case.path))
            sweeps = [volume.get_sweep(index) for index in range(volume.num_sweeps)]
            cells[case.name] = sum(sweep.num_rays * sweep.num_gates * len(sweep.moment_names()) for sweep in sweeps)
        with open(case.path, "rb") as stream:
            stream.read()
        # The cells of every grid in one fresh array, which NumPy advises as
        # huge pages when large: memory as fast as it comes.
        numpy.full(cells[case.name], numpy.nan, dtype=numpy.float32)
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

def _cases_of_arguments():
    """The cases --files names (taken out of sys.argv), else every case."""
    if "--files" not in sys.argv:
        return sigmet_cases.all_cases
    at = sys.argv.index("--files")
    names = sys.argv[at + 1].split(",")
    del sys.argv[at:at + 2]
    return lambda: sigmet_cases.named_cases(names)


if __name__ == "__main__":
    timing.main(READERS, _cases_of_arguments())
