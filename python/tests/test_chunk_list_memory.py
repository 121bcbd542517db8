"""A chunk call costs what its bytes cost, however many chunks carry them: a list of a million one-byte chunks once
took 56 MB beside its 1 MB of bytes. Measured in a fresh interpreter, whose high-water mark is reset just before the
call, on one worker and on eight."""

import json
import os
import subprocess
import sys

import pytest

TOTAL_BYTES = 1_000_000

# Builds a list of `count` chunks of TOTAL_BYTES zero bytes together (one bytes object, repeated, so that the list
# itself is all the interpreter holds for them), then prints the call's outcome and how far the resident memory rose
# during it.
CHILD = r"""
import json, sys
import _vorlan
def status_kib(field):
    for line in open("/proc/self/status"):
        if line.startswith(field + ":"):
            return int(line.split()[1])
call, count, total = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
arg = [bytes(total // count)] * count
with open("/proc/self/clear_refs", "w") as refs:
    refs.write("5")
before = status_kib("VmRSS")
try:
    eval(call)
    outcome = "ok"
except BaseException as error:
    outcome = f"{type(error).__name__}: {error}"
print(json.dumps({"outcome": outcome, "rise_mib": (status_kib("VmHWM") - before) / 1024}))
"""


def run_call(call, count, threads):
    done = subprocess.run([sys.executable, "-c", CHILD, call, str(count), str(TOTAL_BYTES)], capture_output=True,
                          text=True, timeout=120, env=dict(os.environ, VORLAN_NUM_THREADS=str(threads)))
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


@pytest.mark.parametrize("threads", [1, 8])
@pytest.mark.parametrize("call", ["_vorlan.read_nexrad_chunks(arg)", "_vorlan.scan_nexrad_chunks(arg)"])
def test_many_tiny_chunks_cost_what_one_chunk_costs(call, threads):
    one = run_call(call, 1, threads)
    many = run_call(call, TOTAL_BYTES, threads)
    assert many["outcome"] == one["outcome"]
    # The bytes themselves, once, and a megabyte of noise.
    assert many["rise_mib"] <= one["rise_mib"] + 2, (one, many)
