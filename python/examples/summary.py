"""Decodes one NEXRAD Level II volume and prints a short summary of it.

Usage: python summary.py PATH
"""

import sys


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        import _vorlan
    except ImportError:
        print("summary: the _vorlan module is not built yet; "
              "the NEXRAD Level II functions are not in place", file=sys.stderr)
        return 1
    read_nexrad = getattr(_vorlan, "read_nexrad", None)
    if read_nexrad is None:
        print("summary: this build of _vorlan has no read_nexrad yet; "
              "the NEXRAD Level II functions are not in the module", file=sys.stderr)
        return 1
    volume = read_nexrad(argv[1])
    metadata = volume.metadata
    print(f"{metadata.instrument_name}: {metadata.time_coverage_start} to {metadata.time_coverage_end}, "
          f"{volume.num_sweeps} sweeps")
    for index in range(volume.num_sweeps):
        sweep = volume.get_sweep(index)
        print(f"  sweep {index}: {sweep.fixed_angle:.2f} deg, {sweep.num_rays} rays x {sweep.num_gates} gates, "
              f"moments {' '.join(sweep.moment_names())}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
