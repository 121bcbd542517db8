"""Prints the SIGMET timing table from the JSON files that sigmet_timing.py wrote.

Usage: python sigmet_table.py VORLAN.json VORLAN_1THREAD.json PYART.json XRADAR.json.
As table: ratios are peer median / _vorlan median (all worker threads).
"""

import sigmet_cases
import table

COLUMNS = ("_vorlan", "_vorlan, 1 thread", "Py-ART", "xradar")

if __name__ == "__main__":
    table.main(COLUMNS, sigmet_cases.all_cases)
