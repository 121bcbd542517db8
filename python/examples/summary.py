"""Decodes one NEXRAD Level II volume and prints a summary of it: per sweep its number, fixed angle,
completeness and size, and each moment's name, units and value range.

Usage: python summary.py PATH
"""

import sys

import numpy as np

import _vorlan


def value_range(values):
    finite = values[np.isfinite(values)]
    if finite.size == 0:
        return "no values"
    return f"{finite.min():.2f} to {finite.max():.2f}"


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        volume = _vorlan.read_nexrad(argv[1])
    except (RuntimeError, ValueError) as error:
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
