"""Calls of the module run in a fresh interpreter, for the tests of crafted input: a call that takes too much memory
or blocks then fails its test instead of exhausting or blocking the test run, and its peak is its own."""

import json
import os
import subprocess
import sys

MIB = 1 << 20

# The most a read of crafted input may take, with any number of workers, beside the interpreter and the input: its
# grids' fixed ceiling of 1 GiB and the workers' record buffers.
PEAK_LIMIT_MIB = 1536

# Runs `call` (a Python expression over _vorlan and the argument `arg`: a path, the bytes of a file or the bytes of
# several files as a chunk list) and prints the outcome, its notes and the peak resident memory of the interpreter as
# JSON.
CHILD = r"""
import json, os, sys
import numpy as np
import _vorlan
def peak_mib():
    # This interpreter's own high-water mark: ru_maxrss would also count the parent's memory at the fork.
    for line in open("/proc/self/status"):
        if line.startswith("VmHWM:"):
            return int(line.split()[1]) / 1024
arg = sys.argv[2]
if sys.argv[3] == "bytes":
    arg = open(arg, "rb").read()
elif sys.argv[3] == "chunks":
    arg = [open(path, "rb").read() for path in arg.split(os.pathsep)]
try:
    eval(sys.argv[1])
    outcome, notes = "ok", []
except BaseException as error:
    outcome, notes = f"{type(error).__name__}: {error}", getattr(error, "__notes__", [])
print(json.dumps({"outcome": outcome, "notes": notes,
                  "peak_mib": peak_mib()}))
"""


def run_isolated(call, arg, as_bytes=False, threads=None):
    """`arg` is a path, or a list of paths given as chunks."""
    form = "chunks" if isinstance(arg, list) else "bytes" if as_bytes else "path"
    arg = os.pathsep.join(map(str, arg)) if isinstance(arg, list) else str(arg)
    env = dict(os.environ, VORLAN_NUM_THREADS=str(threads)) if threads else None
    done = subprocess.run([sys.executable, "-c", CHILD, call, arg, form], capture_output=True, text=True,
                          timeout=120, env=env)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


def held_mib(path, as_bytes):
    """The input a call holds beside what it builds: the file read once for a path; the caller's bytes and one copy
    of them."""
    return (2 if as_bytes else 1) * path.stat().st_size / MIB
