"""Whole SIGMET reads side by side in one run: _vorlan on 8 workers and on 1, Py-ART and the floor.

Usage: python sigmet_speed.py [ROUNDS [UNTIMED]] (default 7 and 1), from any environment. Each
round runs sigmet_timing.py once per reader, each in a fresh process (_vorlan with
VORLAN_NUM_THREADS set), UNTIMED untimed and REPEATS timed reads of every case (their
median); the readers alternate round by round and the table gives the median of the rounds,
in milliseconds, with the one-minute load average before and after. Ratios: Py-ART /
_vorlan, _vorlan 1 worker / floor, and _vorlan 1 worker / 8 workers.

With one untimed read the timed ones are those of a script that reads a few files; with
twenty they are those of a long-running loop. Every reader gets faster over its first ten
or so reads here, even over memory it has already written, and the floor's first reads also
fault in the fresh pages of each new array.
"""

import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
PROJECT = ROOT / ".venv" / "bin" / "python"
PEERS = ROOT / "bench" / ".venv-peers" / "bin" / "python"

# Timed reads per case in each process, after the untimed ones.
REPEATS = 5

# Column, interpreter, reader, worker threads.
READERS = (
    ("_vorlan, 8 workers", PROJECT, "vorlan", "8"),
    ("_vorlan, 1 worker", PROJECT, "vorlan", "1"),
    ("Py-ART", PEERS, "pyart", None),
    ("floor", PROJECT, "floor", None),
)


def one_round(folder, round_index, untimed):
    """{column: {case: seconds or None}} of one run of every reader."""
    times = {}
    for column, python, reader, threads in READERS:
        env = dict(os.environ)
        env.setdefault("VORLAN_TESTDATA", str(ROOT.parent / "shared" / "testdata"))
        if threads:
            env["VORLAN_NUM_THREADS"] = threads
        target = pathlib.Path(folder) / f"{reader}-{threads}-{round_index}.json"
        subprocess.run([str(python), str(HERE / "sigmet_timing.py"), reader, str(target), str(REPEATS), str(untimed)],
                       env=env, check=True, stdout=subprocess.DEVNULL)
        results = json.loads(target.read_text())["results"]
        times[column] = {case: entry.get("median_s") for case, entry in results.items()}
    return times


def ratio(numerator, denominator):
    return f"{numerator / denominator:.1f}x" if numerator and denominator else "-"


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    untimed = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    load_before = os.getloadavg()[0]
    with tempfile.TemporaryDirectory() as folder:
        runs = [one_round(folder, r, untimed) for r in range(rounds)]
    load_after = os.getloadavg()[0]
    cases = sorted(runs[0]["floor"])
    columns = [column for column, *_ in READERS]
    median = {}
    for column in columns:
        for case in cases:
            samples = [run[column].get(case) for run in runs]
            median[column, case] = statistics.median(samples) if None not in samples else None
    print("| input | " + " | ".join(f"{c} (ms)" for c in columns) +
          " | Py-ART / 8 workers | Py-ART / 1 worker | 1 worker / floor | 1 worker / 8 workers |")
    print("|---|" + "---:|" * (len(columns) + 4))
    for case in cases:
        cells = [f"{median[c, case] * 1000:.2f}" if median[c, case] else "refused" for c in columns]
        eight, one, pyart, floor = (median[c, case] for c in columns)
        print(f"| {case} | " + " | ".join(cells) +
              f" | {ratio(pyart, eight)} | {ratio(pyart, one)} | {ratio(one, floor)} | {ratio(one, eight)} |")
    print(f"\nMedians of {rounds} rounds, {untimed} untimed read(s) of each input first; "
          f"one-minute load average {load_before:.1f} before, "
          f"{load_after:.1f} after, on {os.cpu_count()} CPUs.")


if __name__ == "__main__":
    main()
