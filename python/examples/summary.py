"""Decodes one NEXRAD Level II volume and prints a summary of it: per sweep its number, fixed angle,
completeness and size, and each moment's name, units and value range. A gzip-wrapped or whole-file
bzip2 volume is unwrapped first (the module reads neither wrapping itself), and the summary says so.

Usage: python summary.py PATH
"""

import bz2
import gzip
import sys

import numpy as np

import _vorlan


def value_range(values):
    finite = values[np.isfinite(values)]
    if finite.size == 0:
        return "no values"
    return f"{finite.min():.2f} to {finite.max():.2f}"


# First bytes of the wrappings a recorded volume comes in, and how to take each off.
WRAPPINGS = ((b"\x1f\x8b", "gzip", gzip), (b"BZh", "bzip2", bz2))


def read_volume(path):
    with open(path, "rb") as file:
        head = file.read(3)
    for magic, name, module in WRAPPINGS:
        if head.startswith(magic):
            print(f"{path} is {name}-compressed: unwrapped with Python's {module.__name__} module before reading")
            with open(path, "rb") as file:
                return _vorlan.read_nexrad_bytes(module.decompress(file.read()))
    return _vorlan.read_nexrad(path)


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        volume = read_volume(argv[1])
    except (OSError, EOFError, RuntimeError, ValueError) as error:
        print(f"summary: {error}", file=sys.stderr)
        return 1
    metadata = volume.metadata
    print(f"{metadata.instrument_name}: {metadata.time_coverage_start} to {metadata.time_coverage_end}, "
          f"{volume.num_sweeps} sweeps, site {metadata.latitude:.4f} {metadata.longitude:.4f} "
          f"{metadata.altitude:.1f} m")
    for index in range(volume.num_sweeps):
        sweep = volume.get_sweep(index)
        state = "complete" if sweep.is_complete else "incomplete"
        print(f"sweep {sweep.sweep_number}: {sweep.fixed_angle:.2f} deg, {state}, "
              f"{sweep.num_rays} rays x {sweep.num_gates} gates")
        for name in sweep.moment_names():
            moment = sweep.get_moment(name)
            units = moment.units or "-"
            print(f"    {name:<6} {units:<8} {value_range(moment.data())}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
