"""Time, CPU and peak memory of each crafted bad input, each call in a fresh interpreter.

Usage: python bench/bad_input_bench.py [THREADS]   (THREADS sets VORLAN_NUM_THREADS, default: the pool's own)
The files come from bad-input beside the test-data folder (VORLAN_TESTDATA, else ../shared/testdata).
"""

import json
import os
import pathlib
import subprocess
import sys

TESTDATA = pathlib.Path(os.environ.get("VORLAN_TESTDATA", pathlib.Path(__file__).resolve().parents[1].parent
                                       / "shared" / "testdata"))
BAD_INPUT = TESTDATA.parent / "bad-input"

CASES = [
    ("nexrad-bzip2-bomb.ar2v", "read_nexrad"),
    ("sigmet-grid-bomb.raw", "read_sigmet"),
    ("sigmet-grid-bomb.raw", "scan_sigmet"),
]

# Runs one call and prints wall time, CPU time, peak RSS and the outcome as JSON.
CHILD = r"""
import json, resource, sys, time
import _vorlan
function, path = sys.argv[1], sys.argv[2]
wall, cpu = time.perf_counter(), time.process_time()
try:
    getattr(_vorlan, function)(path)
    outcome = "ok"
except Exception as error:
    outcome = f"{type(error).__name__}: {error}"
print(json.dumps({"wall_s": time.perf_counter() - wall, "cpu_s": time.process_time() - cpu,
                  "peak_mib": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024, "outcome": outcome}))
"""


def measure(function, path, env):
    done = subprocess.run([sys.executable, "-c", CHILD, function, str(path)], capture_output=True, text=True,
                          timeout=600, env=env)
    if done.returncode != 0:
        return {"wall_s": float("nan"), "cpu_s": float("nan"), "peak_mib": float("nan"),
                "outcome": f"exit {done.returncode}: {done.stderr.strip()[-200:]}"}
    return json.loads(done.stdout)


def main():
    env = dict(os.environ)
    if len(sys.argv) > 1:
        env["VORLAN_NUM_THREADS"] = sys.argv[1]
    print(f"{'file':34} {'function':15} {'wall s':>7} {'cpu s':>7} {'peak MiB':>9}  outcome")
    for name, function in CASES:
        row = measure(function, BAD_INPUT / name, env)
        print(f"{name:34} {function:15} {row['wall_s']:7.2f} {row['cpu_s']:7.2f} {row['peak_mib']:9.0f}  "
              f"{row['outcome']}")


if __name__ == "__main__":
    main()
