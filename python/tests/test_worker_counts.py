"""Every read, scan and per-moment call over the recorded files gives the same result, bit for bit, on a pool of one
worker and on a pool of eight, and every failure the same exception and text. The pool size is read once per process,
so each worker count has its own interpreter (worker_count_dump.py)."""

import os
import pathlib
import pickle
import subprocess
import sys

from binding_helpers import differences

DUMP = pathlib.Path(__file__).with_name("worker_count_dump.py")
WORKER_COUNTS = [1, 8]


def test_one_worker_and_eight_give_the_same_results(testdata, tmp_path):
    runs = {}
    for workers in WORKER_COUNTS:
        output = tmp_path / f"{workers}.pickle"
        env = dict(os.environ, VORLAN_NUM_THREADS=str(workers))
        runs[workers] = output, subprocess.Popen([sys.executable, str(DUMP), str(testdata), str(output)], env=env,
                                                 stderr=subprocess.PIPE, text=True)
    outcomes = {}
    for workers, (output, process) in runs.items():
        _, errors = process.communicate(timeout=600)
        assert process.returncode == 0, errors
        outcomes[workers] = pickle.loads(output.read_bytes())

    one, eight = (outcomes[workers] for workers in WORKER_COUNTS)
    assert one.keys() == eight.keys()
    assert any(label.startswith("read_sigmet ") for label in one) and any(label.startswith("span ") for label in one)
    differing = [f"{label} at {differences(one[label], eight[label])[:3]}" for label in one if one[label] != eight[label]]
    assert not differing, f"{len(differing)} of {len(one)} calls differ between 1 and 8 workers: {differing[:10]}"
