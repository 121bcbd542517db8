"""Prints the CfRadial1 timing table (Markdown) from the JSON files cfradial1_timing.py wrote.

Usage: python cfradial1_table.py VORLAN.json NETCDF4.json PYART.json XRADAR.json.
_vorlan / netCDF4 is the cost over the bare read (1 is the floor); the peer ratios are
peer median / _vorlan median (above 1: _vorlan is faster). The total row sums the cases
every reader could read.
"""

import os
import sys

import cfradial1_cases
from table import _load, _ms

COLUMNS = ("_vorlan", "netCDF4 bare", "Py-ART", "xradar")


def main():
    loaded = [_load(path) for path in sys.argv[1:5]]
    runs = [run["results"] for run in loaded]
    print("| input | MiB on disk | " + " | ".join(f"{c} (ms)" for c in COLUMNS)
          + " | _vorlan / netCDF4 | Py-ART / _vorlan | xradar / _vorlan |")
    print("|---|---:|" + "---:|" * (len(COLUMNS) + 3))
    totals = [0.0] * len(COLUMNS)
    for case in cfradial1_cases.all_cases():
        entries = [run.get(case.name, {"error": "not run"}) for run in runs]
        medians = [e.get("median_s") for e in entries]
        ratios = [f"{medians[0] / medians[1]:.2f}" if medians[0] and medians[1] else "-"]
        ratios += [f"{m / medians[0]:.1f}x" if medians[0] and m else "-" for m in medians[2:]]
        print(f"| {case.name.split('/', 1)[1]} | {case.path.stat().st_size / 2**20:.1f} | "
              + " | ".join(_ms(e) for e in entries) + " | " + " | ".join(ratios) + " |")
        if all(medians):
            totals = [t + m for t, m in zip(totals, medians)]
    if totals[0]:
        print("| **total (inputs all four read)** | | " + " | ".join(f"**{t * 1000:.0f}**" for t in totals)
              + f" | **{totals[0] / totals[1]:.2f}** | **{totals[2] / totals[0]:.1f}x** | "
              f"**{totals[3] / totals[0]:.1f}x** |")
    loads = [value for run in loaded for value in run.get("load", [])]
    print(f"\nOne-minute load average during the runs: {min(loads):.1f} to {max(loads):.1f} "
          f"on {os.cpu_count()} CPUs.")


if __name__ == "__main__":
    main()
