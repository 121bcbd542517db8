"""Time, CPU and peak memory of each crafted bad input and of the echo-free volumes made from the test data, each
call in a fresh interpreter on 1 and on 8 workers, against the most a read of crafted input may take (1.5 GiB).

Usage: python bench/bad_input_bench.py [PREFIX ...]   (keeps the inputs whose name starts with one of them)
Every call prints its time on both worker counts and the ratio 8/1; a read refused for its grids or coordinates
also prints its scan's time and peak beside it, and the ratios read/scan. A mark after a ratio says the call
misses its target: a refusal within 5 s on 1 worker and 1.25x that on 8; a grid or coordinates refusal within
1.1x its scan's time (+50 ms) and 1.2x its scan's peak (+16 MiB). The load average is printed before and after.
The files come from bad-input beside the test-data folder (VORLAN_TESTDATA, else ../shared/testdata); the other
inputs are built from the test data and the bad-input files (python/tests/crafted_level2.py, crafted_sigmet.py,
crafted_cfradial1.py, made_volumes.py) into a temporary folder.
"""

import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "python" / "tests"))
import crafted_cfradial1  # noqa: E402
import crafted_level2  # noqa: E402
import crafted_sigmet  # noqa: E402
import made_volumes  # noqa: E402

TESTDATA = pathlib.Path(os.environ.get("VORLAN_TESTDATA", pathlib.Path(__file__).resolve().parents[1].parent
                                       / "shared" / "testdata"))
BAD_INPUT = TESTDATA.parent / "bad-input"
MIB = 1 << 20
PEAK_LIMIT_MIB = 1536
MUTATED_RADIALS = 40
WORKER_COUNTS = (1, 8)
REFUSAL_SECONDS = 5.0
WORKERS_RATIO = 1.25
SCAN_TIME_RATIO, SCAN_TIME_SLACK_S = 1.1, 0.05
SCAN_PEAK_RATIO, SCAN_PEAK_SLACK_MIB = 1.2, 16
# The refusal of a grid or of coordinates by the read's bound, which its scan should cost no more than.
GRID_REFUSAL = re.compile(r"(grid \(\d+, \d+\)|coordinates[^(]*\(\d+ bytes\)) would take this read past its bound")
# Each read's scan, with the form its input takes ("path, bytes held": the path, the bytes read into the
# interpreter beside it, as the read's caller holds them).
SCAN_OF = {"read_nexrad": ("scan_nexrad", "path"), "read_nexrad_bytes": ("scan_nexrad_bytes", "bytes"),
           "read_nexrad_chunks": ("scan_nexrad_chunks", "chunks"), "read_sigmet": ("scan_sigmet", "path"),
           "read_sigmet_bytes": ("scan_sigmet", "path, bytes held")}
# Sweeps of 32,767 empty ray slots: (sweeps, whether their continuation records carry the sweep's number, not 0).
EMPTY_SLOT_SWEEPS = {"sigmet 2220 empty-slot sweeps": (2220, True),
                     "sigmet 1600 empty-slot sweeps cont. 0": (1600, False),
                     "sigmet 1100 empty-slot sweeps": (1100, True)}

# Runs one call on the input given as a path, bytes or chunk list and prints wall time, CPU time, peak RSS and the
# outcome as JSON.
CHILD = r"""
import json, sys, time
import _vorlan
def peak_mib():
    # This interpreter's own high-water mark: ru_maxrss would also count the parent's memory at the fork.
    for line in open("/proc/self/status"):
        if line.startswith("VmHWM:"):
            return int(line.split()[1]) / 1024
function, form, paths = sys.argv[1], sys.argv[2], sys.argv[3].split(",")
# JSON has no tuples: an out_shape comes as a list.
keywords = {key: tuple(value) if isinstance(value, list) else value for key, value in json.loads(sys.argv[4]).items()}
if form == "path":
    arg = paths[0]
elif form == "bytes":
    arg = open(paths[0], "rb").read()
elif form == "path, bytes held":
    held, arg = open(paths[0], "rb").read(), paths[0]
else:
    arg = [open(path, "rb").read() for path in paths]
wall, cpu = time.perf_counter(), time.process_time()
try:
    getattr(_vorlan, function)(arg, **keywords)
    outcome = "ok"
except Exception as error:
    outcome = f"{type(error).__name__}: {error}"
print(json.dumps({"wall_s": time.perf_counter() - wall, "cpu_s": time.process_time() - cpu,
                  "peak_mib": peak_mib(), "outcome": outcome}))
"""


def crafted_inputs(folder):
    """name -> list of paths of the inputs built from the test data."""
    def write(name, data):
        path = folder / name
        path.write_bytes(data)
        return path

    built = {"zeros-16MiB": [write("zeros-16MiB", bytes(16 * MIB))]}
    tiny = (BAD_INPUT / "nexrad-tiny-radials-record.ar2v").read_bytes()
    built["64-records-of-copies-of-a-radial"] = [
        write("64-records-of-copies-of-a-radial", crafted_level2.copies_of_one_radial(tiny))]
    volume = (TESTDATA / "nexrad-level2" / "KLOT20220317_000842_V06").read_bytes()
    order = [*range(12), 0, 1, 0, 1, 0, 1, *range(2, 12)]
    built["KLOT20220317-no-echo-28-sweeps"] = [
        write("KLOT20220317-no-echo-28-sweeps", made_volumes.sweeps_in_order(made_volumes.zeroed(volume, 0), order))]
    klbb = (TESTDATA / "nexrad-level2" / "KLBB20160601_150025_V06").read_bytes()
    built["KLBB20160601-within-9km"] = [write("KLBB20160601-within-9km", made_volumes.zeroed(klbb, 9))]
    built["KLBB20160601-empty-records"] = [
        write("KLBB20160601-empty-records", crafted_level2.empty_records_after_first(klbb))]
    built["KLOT20220317-one-radial-sweeps"] = [
        write("KLOT20220317-one-radial-sweeps", crafted_level2.one_radial_sweeps(volume, MUTATED_RADIALS))]
    chunk_folder = TESTDATA / "nexrad-level2-chunks" / "nexrad_chunks_KLOT"
    chunks = crafted_level2.one_radial_sweep_chunks([p.read_bytes() for p in sorted(chunk_folder.iterdir())],
                                                    MUTATED_RADIALS)
    built["chunks_KLOT-one-radial-sweeps"] = [write(f"chunk-{i:03}", chunk) for i, chunk in enumerate(chunks)]
    legacy = (TESTDATA / "nexrad-level2" / "unwrapped" / "KLOT19950413_132143").read_bytes()
    built["KLOT19950413-wide-doppler-gates"] = [
        write("KLOT19950413-wide-doppler-gates", crafted_level2.wide_doppler_gates(legacy))]
    tiny_radials = crafted_level2.records_of(crafted_level2.tiny_radial(), 1000)
    built["tiny-radials"] = [write("tiny-radials", tiny_radials)]
    for damaged in (20, 252):
        built[f"tiny-radials-record-{damaged}-damaged"] = [
            write(f"tiny-radials-record-{damaged}-damaged", crafted_level2.with_crc_flipped(tiny_radials, damaged))]
    built["wide-one-radial-sweeps"] = [write("wide-one-radial-sweeps", crafted_level2.wide_one_radial_sweeps(3250))]
    built["padded-tiny-radials"] = [
        write("padded-tiny-radials", crafted_level2.records_of(crafted_level2.tiny_radial(), 1066, padding=200))]
    built["tiny-radials-20-records"] = [
        write("tiny-radials-20-records", crafted_level2.records_of(crafted_level2.tiny_radial(), 20))]
    built["empty-frame-records"] = [
        write("empty-frame-records", crafted_level2.records_of(bytes(crafted_level2.FIXED_FRAME), 2000))]
    built["cfradial1-sweeps-on-ray-0"] = [folder / "cfradial1-sweeps-on-ray-0.nc"]
    crafted_cfradial1.sweeps_on_ray_0(built["cfradial1-sweeps-on-ray-0"][0], 200_000, 4096)
    empty_sweeps = (BAD_INPUT / "sigmet-many-empty-sweeps.raw").read_bytes()
    for name, make in crafted_sigmet.VARIANTS.items():
        built["sigmet " + name] = [write("sigmet-" + name.replace(" ", "-"), make(empty_sweeps))]
    for name, (count, numbered) in EMPTY_SLOT_SWEEPS.items():
        built[name] = [write(name.replace(" ", "-"), crafted_sigmet.empty_slot_sweeps(empty_sweeps, count, numbered))]
    return built


# Every Level II whole-volume call, with the form of its input.
LEVEL2_WHOLE_VOLUME_CALLS = [("read_nexrad", "path"), ("scan_nexrad", "path"), ("read_nexrad_bytes", "bytes"),
                             ("scan_nexrad_bytes", "bytes"), ("read_nexrad_chunks", "chunks"),
                             ("scan_nexrad_chunks", "chunks")]


def cases(built):
    bad = lambda name: [BAD_INPUT / name]  # noqa: E731
    pad = {"incomplete_sweep": "pad"}
    sigmet = [(name, bad(name)) for name in ["sigmet-many-empty-sweeps.raw", "sigmet-three-sweeps-past-the-bound.raw"]]
    sigmet += [("sigmet " + name, built["sigmet " + name]) for name in crafted_sigmet.VARIANTS]
    sigmet += [(name, built[name]) for name in EMPTY_SLOT_SWEEPS]
    sigmet_cases = [(name, function, form, paths, {}) for name, paths in sigmet
                    for function, form in [("scan_sigmet", "path"), ("read_sigmet", "path"),
                                           ("read_sigmet_bytes", "bytes")]]
    return sigmet_cases + [
        ("nexrad-bzip2-bomb.ar2v", "read_nexrad", "path", bad("nexrad-bzip2-bomb.ar2v"), {}),
        ("sigmet-grid-bomb.raw", "read_sigmet", "path", bad("sigmet-grid-bomb.raw"), {}),
        ("sigmet-grid-bomb.raw", "scan_sigmet", "path", bad("sigmet-grid-bomb.raw"), {}),
        ("nexrad-pad-one-radial-sweeps.ar2v", "read_nexrad", "path", bad("nexrad-pad-one-radial-sweeps.ar2v"), pad),
        ("nexrad-pad-one-radial-sweeps.ar2v", "scan_nexrad", "path", bad("nexrad-pad-one-radial-sweeps.ar2v"), {}),
        ("nexrad-pad-one-radial-sweeps.ar2v", "read_nexrad", "path", bad("nexrad-pad-one-radial-sweeps.ar2v"), {}),
        ("nexrad-tiny-radials-record.ar2v", "read_nexrad", "path", bad("nexrad-tiny-radials-record.ar2v"), {}),
        ("nexrad-tiny-radials-record.ar2v", "scan_nexrad", "path", bad("nexrad-tiny-radials-record.ar2v"), {}),
        ("64-records-of-copies-of-a-radial", "read_nexrad", "path", built["64-records-of-copies-of-a-radial"], {}),
        ("64-records-of-copies-of-a-radial", "scan_nexrad", "path", built["64-records-of-copies-of-a-radial"], {}),
        ("64-records-of-copies-of-a-radial", "nexrad_sweep_moment_encoding", "bytes",
         built["64-records-of-copies-of-a-radial"], {}),
        ("zeros-16MiB", "read_nexrad_bytes", "bytes", built["zeros-16MiB"], {}),
        ("zeros-16MiB", "scan_nexrad_bytes", "bytes", built["zeros-16MiB"], {}),
        ("zeros-16MiB", "nexrad_sweep_moment_encoding", "bytes", built["zeros-16MiB"], {}),
        *[("KLBB20160601-empty-records", function, "bytes",
           built["KLBB20160601-empty-records"], keywords) for function, keywords in [
            ("decode_nexrad_sweep_moment", {"moment": "REF", "out_shape": (5400, 1832), "dtype": "u1"}),
            ("decode_nexrad_sweep_moment", {"moment": "REF", "out_shape": (100, 1832), "dtype": "u1"}),
            ("nexrad_sweep_moment_encoding", {})]],
        *[(name, "nexrad_sweep_moment_encoding", "bytes", built[name], {})
          for name in ["tiny-radials", "tiny-radials-record-20-damaged", "tiny-radials-record-252-damaged"]],
        ("tiny-radials", "decode_nexrad_sweep_moment", "bytes", built["tiny-radials"],
         {"moment": "REF", "out_shape": (720, 1840), "dtype": "u1"}),
        ("KLOT20220317-one-radial-sweeps", "read_nexrad", "path", built["KLOT20220317-one-radial-sweeps"], pad),
        ("KLOT20220317-one-radial-sweeps", "scan_nexrad", "path", built["KLOT20220317-one-radial-sweeps"], {}),
        ("chunks_KLOT-one-radial-sweeps", "read_nexrad_chunks", "chunks", built["chunks_KLOT-one-radial-sweeps"],
         pad),
        ("chunks_KLOT-one-radial-sweeps", "scan_nexrad_chunks", "chunks", built["chunks_KLOT-one-radial-sweeps"], {}),
        ("KLOT19950413-wide-doppler-gates", "read_nexrad", "path", built["KLOT19950413-wide-doppler-gates"], {}),
        ("nexrad-no-echo.ar2v", "read_nexrad", "path", bad("nexrad-no-echo.ar2v"), pad),
        ("nexrad-clear-air-18km.ar2v", "read_nexrad", "path", bad("nexrad-clear-air-18km.ar2v"), pad),
        ("nexrad-pad-one-changed-elevation-number", "read_nexrad", "path",
         bad("nexrad-pad-one-changed-elevation-number.ar2v"), pad),
        ("KLOT20220317-no-echo-28-sweeps", "read_nexrad", "path", built["KLOT20220317-no-echo-28-sweeps"], pad),
        ("KLBB20160601-within-9km", "read_nexrad", "path", built["KLBB20160601-within-9km"], pad),
        ("KLOT20220317_000842_V06", "read_nexrad", "path", [TESTDATA / "nexrad-level2" / "KLOT20220317_000842_V06"],
         pad),
        ("KLBB20160601_150025_V06", "read_nexrad", "path", [TESTDATA / "nexrad-level2" / "KLBB20160601_150025_V06"],
         pad),
    ] + [("KLBB20160601-empty-records", function, form, built["KLBB20160601-empty-records"], {})
         for function, form in LEVEL2_WHOLE_VOLUME_CALLS] + [
        # 3,250 sweeps of one radial of 65,535 gates in 200 KB, where the bound meets its ceiling.
        *[("wide-one-radial-sweeps", function, form, built["wide-one-radial-sweeps"], {})
          for function, form in [("read_nexrad", "path"), ("read_nexrad_bytes", "bytes"),
                                 ("read_nexrad_chunks", "chunks")]],
        # 200,000 unwritten sweeps on ray 0, one moment of three 4,096-byte attributes.
        ("cfradial1-sweeps-on-ray-0", "read_cfradial1", "path", built["cfradial1-sweeps-on-ray-0"], {}),
        # 89 million one-gate rows sorted by azimuth.
        ("padded-tiny-radials", "decode_nexrad_sweep_moment", "bytes", built["padded-tiny-radials"],
         {"moment": "REF", "out_shape": (89422476, 1), "dtype": "u1", "sort_by_azimuth": True}),
        # 2,000 records of 51 bytes, each inflating to 8 MiB of empty frames.
        *[("empty-frame-records", function, "bytes", built["empty-frame-records"], keywords)
          for function, keywords in [("read_nexrad_bytes", {}), ("scan_nexrad_bytes", {}),
                                     ("decode_nexrad_sweep_moment",
                                      {"moment": "REF", "out_shape": (10, 10), "dtype": "u1"}),
                                     ("nexrad_sweep_moment_encoding", {})]],
        # A record window refused for its decoded radials: 20 records of 8 MiB of 100-byte radials.
        *[("tiny-radials-20-records", function, "bytes", built["tiny-radials-20-records"], {})
          for function in ["read_nexrad_bytes", "scan_nexrad_bytes"]],
    ]


def measure(function, form, paths, keywords, workers):
    env = {**os.environ, "VORLAN_NUM_THREADS": str(workers)}
    done = subprocess.run([sys.executable, "-c", CHILD, function, form, ",".join(map(str, paths)),
                           json.dumps(keywords)], capture_output=True, text=True, timeout=600, env=env)
    if done.returncode != 0:
        return {"wall_s": float("nan"), "cpu_s": float("nan"), "peak_mib": float("nan"),
                "outcome": f"exit {done.returncode}: {done.stderr.strip()[-200:]}"}
    return json.loads(done.stdout)


def on_each_worker_count(function, form, paths, keywords):
    """measure on each of WORKER_COUNTS, by count."""
    return {workers: measure(function, form, paths, keywords, workers) for workers in WORKER_COUNTS}


def mark(missed):
    return "!" if missed else " "


def ratio(a, b):
    return a / b if b > 0 else float("nan")


def worker_columns(rows, refused):
    one, eight = rows[1], rows[8]
    times = ratio(eight["wall_s"], one["wall_s"])
    missed = refused and (one["wall_s"] > REFUSAL_SECONDS or eight["wall_s"] > WORKERS_RATIO * one["wall_s"])
    return (f"{one['wall_s']:7.2f} {eight['wall_s']:7.2f} {times:5.2f}{mark(missed)} {eight['cpu_s']:7.2f} "
            f"{one['peak_mib']:7.0f} {eight['peak_mib']:7.0f}")


def scan_line(function, paths, reads):
    """The scan of a read refused for its grids or coordinates, on each worker count, against the read."""
    scan, form = SCAN_OF[function]
    scans = on_each_worker_count(scan, form, paths, {})
    parts = []
    for workers in WORKER_COUNTS:
        read, scanned = reads[workers], scans[workers]
        times = ratio(read["wall_s"], scanned["wall_s"])
        peaks = ratio(read["peak_mib"], scanned["peak_mib"])
        slow = read["wall_s"] > SCAN_TIME_RATIO * scanned["wall_s"] + SCAN_TIME_SLACK_S
        large = read["peak_mib"] > SCAN_PEAK_RATIO * scanned["peak_mib"] + SCAN_PEAK_SLACK_MIB
        parts.append(f"{workers}w scan {scanned['wall_s']:.2f} s {scanned['peak_mib']:.0f} MiB, read/scan time "
                     f"{times:.2f}{mark(slow).strip()} peak {peaks:.2f}{mark(large).strip()}")
    return f"{'':34} {'  ' + scan:28} {'':4} " + "; ".join(parts)


def main():
    prefixes = tuple(sys.argv[1:]) or ("",)
    print(f"load average {open('/proc/loadavg').read().strip()}")
    print(f"{'input':34} {'function':28} {'mode':4} {'MiB in':>7} {'1w s':>7} {'8w s':>7} {'8/1':>6} "
          f"{'8w cpu':>7} {'1w MiB':>7} {'8w MiB':>7} {'limit':>6}  outcome (1 worker; 8 workers where it differs)")
    with tempfile.TemporaryDirectory() as folder:
        built = crafted_inputs(pathlib.Path(folder))
        for name, function, form, paths, keywords in cases(built):
            if not name.startswith(prefixes):
                continue
            size = sum(path.stat().st_size for path in paths)
            rows = on_each_worker_count(function, form, paths, keywords)
            outcome = rows[1]["outcome"]
            refused = outcome != "ok"
            if rows[8]["outcome"] != outcome:
                outcome += " || 8 workers: " + rows[8]["outcome"]
            mode = keywords.get("incomplete_sweep", "")
            print(f"{name:34} {function:28} {mode:4} {size / MIB:7.2f} {worker_columns(rows, refused)} "
                  f"{PEAK_LIMIT_MIB:6}  {outcome[:300]}", flush=True)
            if function in SCAN_OF and any(GRID_REFUSAL.search(row["outcome"]) for row in rows.values()):
                print(scan_line(function, paths, rows), flush=True)
    print(f"load average {open('/proc/loadavg').read().strip()}")


if __name__ == "__main__":
    main()
