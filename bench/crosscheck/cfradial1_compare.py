"""Compares the _vorlan dumps of the CfRadial1 cases with Py-ART's and xradar's, and the
time coverage with what netCDF4 reads from the same places.

Usage: python cfradial1_compare.py OUT_DIR [REPORT.md]. As compare, over the CfRadial1
cases with their causes: sweeps matched by position, gates by number, grids compared after
each side applied the scaling attributes (NaN where a side has no value). netCDF4's facts
about the file (stored types, fill attributes, time units) are there for the causes.
"""

import pathlib
import sys

import cfradial1_cases
import cfradial1_explanations
import compare

PEERS = ("pyart", "xradar")


def compare_coverage(report, case_name, ours_info, reference):
    key = (case_name, "netcdf4")
    for end, source in enumerate(reference["coverage_sources"]):
        field = f"time coverage {('start', 'end')[end]} (from {source})"
        compare.compare_text(report, key, "volume", field, ours_info["coverage"][end], reference["coverage"][end],
                             compare.Context(ours_info, reference))


def compare_case(report, out_dir, case_name):
    ours_info, reference = compare.compare_case(report, out_dir, case_name, PEERS, "netcdf4")
    if bool(ours_info["error"]) != bool(reference["error"]):
        report.differ((case_name, "netcdf4"), "volume", "read", "read",
                      f"_vorlan: {ours_info['error'] or 'read it'}; netCDF4: {reference['error'] or 'read it'}",
                      {"ours": ours_info["error"], "theirs": reference["error"]},
                      compare.Context(ours_info, reference, reference))
    elif not ours_info["error"]:
        compare_coverage(report, case_name, ours_info, reference)


def main():
    out_dir = pathlib.Path(sys.argv[1])
    report = compare.Report()
    for case in cfradial1_cases.all_cases():
        compare_case(report, out_dir, case.name)
    target = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else out_dir / "report.md"
    compare.finish(report, target, cfradial1_explanations.EXPLANATIONS)


if __name__ == "__main__":
    main()
