"""What the Python layer adds to a Level II read: whole read_nexrad, taking every sweep and moment,
and data() (no copy, so its time must not grow with the grid).

Usage: python bench/binding_bench.py [PATH] (default: the recorded KLBB volume)
"""

import os
import pathlib
import statistics
import sys
import time

import _vorlan

DEFAULT = pathlib.Path(os.environ.get("VORLAN_TESTDATA", pathlib.Path(__file__).resolve().parents[1].parent
                                      / "shared" / "testdata")) / "nexrad-level2" / "KLBB20160601_150025_V06"


def best_of(repeats, work):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times), statistics.median(times)


def take_everything(volume):
    """Seconds spent in get_sweep/get_moment and in data(), and the bytes handed to NumPy."""
    take = hand = 0.0
    arrays = []  # kept, so that freeing one is not timed as the next data()
    for index in range(volume.num_sweeps):
        start = time.perf_counter()
        sweep = volume.get_sweep(index)
        moments = [sweep.get_moment(name) for name in sweep.moment_names()]
        take += time.perf_counter() - start
        for moment in moments:
            start = time.perf_counter()
            arrays.append(moment.data())
            hand += time.perf_counter() - start
    return take, hand, sum(array.nbytes for array in arrays), len(arrays)


def main(argv):
    path = str(argv[1] if len(argv) > 1 else DEFAULT)
    data = pathlib.Path(path).read_bytes()
    print(f"{path}: {len(data)} bytes, {os.cpu_count()} CPUs")
    for name, work in [("read_nexrad", lambda: _vorlan.read_nexrad(path)),
                       ("read_nexrad_bytes", lambda: _vorlan.read_nexrad_bytes(data)),
                       ("scan_nexrad", lambda: _vorlan.scan_nexrad(path))]:
        best, median = best_of(7, work)
        print(f"{name:<18} best {best * 1e3:8.2f} ms  median {median * 1e3:8.2f} ms")
    samples = [take_everything(_vorlan.read_nexrad(path)) for _ in range(5)]
    take = min(sample[0] for sample in samples)
    hand = min(sample[1] for sample in samples)
    handed, count = samples[0][2:]
    print(f"get_sweep+get_moment, all {handed / 1e6:.1f} MB of grids: {take * 1e3:.3f} ms")
    print(f"data() for {count} grids: {hand * 1e3:.3f} ms in all, {hand / count * 1e6:.2f} us each")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
