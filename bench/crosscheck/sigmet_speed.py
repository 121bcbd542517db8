"""Whole SIGMET reads side by side in one run: _vorlan on 8 workers and on 1, Py-ART and the floor.

Usage: python sigmet_speed.py [ROUNDS [UNTIMED]] [--repeats N] [--files NAME,...] (defaults 7,
1 and 5), from any environment. Each round runs sigmet_timing.py once per reader, each in a
fresh process (_vorlan with VORLAN_NUM_THREADS set), UNTIMED untimed and N timed reads of
every case (their median); the readers alternate round by round and the table gives the
median of the rounds, in milliseconds, with the one-minute load average before and after.
Ratios: Py-ART / _vorlan, _vorlan 1 worker / floor, and _vorlan 1 worker / 8 workers.

Which files each process reads, one after another:
- by default every file of the sigmet folder in name order, so that
  SUR210819000227.RAWKPJV is the first volume a process reads (the two product files
  before it are refused): the reads of a script that reads a file or two;
- with --files, the files named (names within the folder) in the order given, as a
  long-running loop over many files reads them, each into memory the files before it
  released: --files cor-main131125105503.RAW2049,SUR210819000227.RAWKPJV --repeats 7
  reads a ten-sweep volume, then a one-sweep one.

With one untimed read the timed ones are those of a process that has just begun; with
twenty they are those of a loop that has run a while. Every reader gets faster over its
first ten or so reads here, even over memory it has already written, and the floor's first
reads also fault in the fresh pages of each new array.
"""

import argparse
import json
import os
import pathlib
import statistics
import subprocess
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
PROJECT = ROOT / ".venv" / "bin" / "python"
PEERS = ROOT / "bench" / ".venv-peers" / "bin" / "python"

# Column, interpreter, reader, worker threads.
READERS = (
    ("_vorlan, 8 workers", PROJECT, "vorlan", "8"),
    ("_vorlan, 1 worker", PROJECT, "vorlan", "1"),
    ("Py-ART", PEERS, "pyart", None),
    ("floor", PROJECT, "floor", None),
)


def one_round(folder, round_index, arguments):
    """{column: {case: seconds or None}} of one run of every reader."""
    times = {}
    for column, python, reader, threads in READERS:
        env = dict(os.environ)
        env.setdefault("VORLAN_TESTDATA", str(ROOT.parent / "shared" / "testdata"))
        if threads:
            env["VORLAN_NUM_THREADS"] = threads
        target = pathlib.Path(folder) / f"{reader}-{threads}-{round_index}.json"
        command = [str(python), str(HERE / "sigmet_timing.py"), reader, str(target), str(arguments.repeats),
                   str(arguments.untimed)]
        if arguments.files:
            command += ["--files", arguments.files]
        subprocess.run(command, env=env, check=True, stdout=subprocess.DEVNULL)
        results = json.loads(target.read_text())["results"]
        times[column] = {case: entry.get("median_s") for case, entry in results.items()}
    return times


def ratio(numerator, denominator):
    return f"{numerator / denominator:.1f}x" if numerator and denominator else "-"


def parse_arguments():
    parser = argparse.ArgumentParser(description="Whole SIGMET reads side by side.")
    parser.add_argument("rounds", nargs="?", type=int, default=7)
    parser.add_argument("untimed", nargs="?", type=int, default=1, help="untimed reads of each file first")
    parser.add_argument("--repeats", type=int, default=5, help="timed reads of each file")
    parser.add_argument("--files", help="files of the sigmet folder, comma-separated, read in this order")
    return parser.parse_args()


def main():
    arguments = parse_arguments()
    load_before = os.getloadavg()[0]
    with tempfile.TemporaryDirectory() as folder:
        runs = [one_round(folder, r, arguments) for r in range(arguments.rounds)]
    load_after = os.getloadavg()[0]
    # In the order read: name order, or that of --files.
    cases = list(runs[0]["floor"])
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
    order = "these files read in this order in each process" if arguments.files else "every file read in name order"
    print(f"\nMedians of {arguments.rounds} rounds, {order}, {arguments.untimed} untimed and {arguments.repeats} "
          f"timed read(s) of each; one-minute load average {load_before:.1f} before, "
          f"{load_after:.1f} after, on {os.cpu_count()} CPUs.")


if __name__ == "__main__":
    main()
