"""How the cross-check hands each case to _vorlan (project environment only).

Plain files go in by path, wrapped files as their unwrapped bytes, chunk sets as the
list of chunks, so each of the three Level II read functions is exercised.
"""

import _vorlan


def read_volume(case):
    """The VolumeData of one case, read the way a user would read that kind of input."""
    if case.kind == "chunks":
        return _vorlan.read_nexrad_chunks(case.chunks())
    if case.kind == "file":
        return _vorlan.read_nexrad(str(case.path))
    return _vorlan.read_nexrad_bytes(case.data())


def take_sweeps(volume):
    """Every sweep of a volume with every moment grid taken out: (SweepData, {name: grid})."""
    taken = []
    for index in range(volume.num_sweeps):
        sweep = volume.get_sweep(index)
        grids = {name: sweep.get_moment(name).data() for name in sweep.moment_names()}
        taken.append((sweep, grids))
    return taken
