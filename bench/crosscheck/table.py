"""Prints the timing table (Markdown) from the JSON files that timing.py wrote.

Usage: python table.py VORLAN.json VORLAN_1THREAD.json PYART.json METPY.json XRADAR.json.
Ratios are peer median / _vorlan median (all worker threads): above 1 means _vorlan
is faster. The total row sums the cases every reader could read.
"""

import json
import os
import sys

import cases

COLUMNS = ("_vorlan", "_vorlan, 1 thread", "Py-ART", "MetPy", "xradar")
PEERS_FROM = 2  # the columns from here on are peers, each with its ratio
COUNTS = {4: "four", 5: "five"}


def _load(path):
    with open(path) as stream:
        return json.load(stream)


def _ms(entry):
    return f"{entry['median_s'] * 1000:.1f}" if "median_s" in entry else "refused"


def main(columns=COLUMNS, all_cases=cases.all_cases):
    loaded = [_load(path) for path in sys.argv[1:1 + len(columns)]]
    runs = [run["results"] for run in loaded]
    peers = len(columns) - PEERS_FROM
    print("| input | MiB on disk | " + " | ".join(f"{c} (ms)" for c in columns)
          + " | " + " | ".join(f"{c} / _vorlan" for c in columns[PEERS_FROM:]) + " |")
    print("|---|---:|" + "---:|" * (len(columns) + peers))
    totals = [0.0] * len(columns)
    for case in all_cases():
        entries = [run.get(case.name, {"error": "not run"}) for run in runs]
        size = sum(len(c) for c in case.chunks()) / 2**20
        ours = entries[0].get("median_s")
        ratios = [f"{e['median_s'] / ours:.1f}x" if ours and "median_s" in e else "-"
                  for e in entries[PEERS_FROM:]]
        print(f"| {case.name} | {size:.1f} | " + " | ".join(_ms(e) for e in entries)
              + " | " + " | ".join(ratios) + " |")
        if all("median_s" in e for e in entries):
            totals = [t + e["median_s"] for t, e in zip(totals, entries)]
    if totals[0]:
        print(f"| **total (inputs all {COUNTS[len(columns)]} read)** | | "
              + " | ".join(f"**{t * 1000:.0f}**" for t in totals)
              + " | " + " | ".join(f"**{t / totals[0]:.1f}x**" for t in totals[PEERS_FROM:]) + " |")
    else:
        print("| total | | " + " | ".join("-" for _ in range(len(columns) + peers)) + " |")
    loads = [value for run in loaded for value in run.get("load", [])]
    if loads:  # other work on the machine skews the threaded column most
        print(f"\nOne-minute load average during the runs: {min(loads):.1f} to {max(loads):.1f} "
              f"on {os.cpu_count()} CPUs.")


if __name__ == "__main__":
    main()
