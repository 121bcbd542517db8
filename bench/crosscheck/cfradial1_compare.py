"""Compares the _vorlan dumps of the CfRadial1 cases with Py-ART's and xradar's, and the
time coverage with what netCDF4 reads from the same places.

Usage: python cfradial1_compare.py OUT_DIR [REPORT.md]. Needs only NumPy. Sweeps are
matched by position; rays are put in (azimuth, time) order on both sides first, as
xradar returns them sorted by angle. Grids are compared gate by gate after each side
applied the scaling attributes (NaN where a side has no value).
"""

import pathlib
import sys

import numpy as np

import cfradial1_cases
import cfradial1_explanations
import compare
import sweepdump

PEERS = ("pyart", "xradar")
TIME_TOLERANCE_S = 1e-6  # xradar holds times as whole nanoseconds


def _ray_order(sweep):
    return np.lexsort((sweep["time"], sweep["azimuth"]))


def _compare_grid(report, key, where, name, ours, theirs, integer_fill):
    if ours.shape != theirs.shape:
        report.differ(*key, where, name, f"shapes {ours.shape} vs {theirs.shape}")
        return
    ours_only = ~np.isnan(ours) & np.isnan(theirs)
    theirs_only = np.isnan(ours) & ~np.isnan(theirs)
    both = ~np.isnan(ours) & ~np.isnan(theirs)
    unequal = both & (ours != theirs)
    problems = []
    if ours_only.any() and integer_fill is not None and np.all(ours[ours_only] == np.float32(integer_fill)):
        problems.append(f"{np.count_nonzero(ours_only)} cells valued only in _vorlan, all at the variable's "
                        f"integer _FillValue ({integer_fill:g} after scaling)")
        ours_only = np.zeros_like(ours_only)
    for mask, side, values in ((ours_only, "_vorlan", ours), (theirs_only, "the peer", theirs)):
        if mask.any():
            shown = np.unique(values[mask])
            listed = ", ".join(f"{v:g}" for v in shown[:4]) + (" ..." if shown.size > 4 else "")
            problems.append(f"{np.count_nonzero(mask)} cells valued only in {side} (values {listed})")
    if unequal.any():
        r, g = np.argwhere(unequal)[0]
        problems.append(f"{np.count_nonzero(unequal)} of {np.count_nonzero(both)} common cells unequal "
                        f"(max {compare._ulps(ours[unequal], theirs[unequal]).max()} ulp; first ray {r} "
                        f"gate {g}: _vorlan {ours[r, g]!r} vs peer {theirs[r, g]!r})")
    for problem in problems:
        report.differ(*key, where, name, problem)
    if not problems:
        report.agree(*key, "moment grids")


def compare_sweep(report, key, where, ours, theirs, integer_fills):
    if ours["azimuth"].size != theirs["azimuth"].size:
        report.differ(*key, where, "rays", f"{ours['azimuth'].size} vs {theirs['azimuth'].size}")
        return
    report.agree(*key, "ray count")
    mine, peer = _ray_order(ours), _ray_order(theirs)
    for field, tolerance in (("azimuth", 0.0), ("elevation", 0.0), ("time", TIME_TOLERANCE_S)):
        compare._compare_vector(report, key, where, field, ours[field][mine], theirs[field][peer], tolerance)
    compare._compare_vector(report, key, where, "range", ours["range"], theirs["range"], 0.0)
    compare._compare_vector(report, key, where, "fixed angle", np.array([ours["notes"]["fixed_angle"]]),
                            np.array([theirs["notes"]["fixed_angle"]]), 0.0)
    for name in sorted(set(ours["moments"]) | set(theirs["moments"])):
        if name not in theirs["moments"]:
            report.differ(*key, where, name, "only _vorlan has this moment")
        elif name not in ours["moments"]:
            report.differ(*key, where, name, "only the peer has this moment")
        else:
            _compare_grid(report, key, where, name, ours["moments"][name][mine], theirs["moments"][name][peer],
                          integer_fills.get(name))


def compare_coverage(report, case_name, ours_info, reference):
    key = (case_name, "netcdf4")
    if reference["error"]:
        report.differ(*key, "volume", "time coverage", f"netCDF4: {reference['error']}")
        return
    for end, source in enumerate(reference["coverage_sources"]):
        field = f"time coverage {('start', 'end')[end]} (from {source})"
        if ours_info["coverage"][end] == reference["coverage"][end]:
            report.agree(*key, field)
        else:
            report.differ(*key, "volume", field,
                          f"_vorlan {ours_info['coverage'][end]} vs netCDF4 {reference['coverage'][end]}")


def compare_case(report, out_dir, case_name):
    ours, ours_info = sweepdump.load(sweepdump.case_file(out_dir, "vorlan", case_name))
    _, reference = sweepdump.load(sweepdump.case_file(out_dir, "netcdf4", case_name))
    if not ours_info["error"] and not reference["error"]:
        compare_coverage(report, case_name, ours_info, reference)
    for peer in PEERS:
        key = (case_name, peer)
        theirs, theirs_info = sweepdump.load(sweepdump.case_file(out_dir, peer, case_name))
        if ours_info["error"] or theirs_info["error"]:
            if bool(ours_info["error"]) != bool(theirs_info["error"]):
                report.differ(*key, "volume", "read", f"_vorlan: {ours_info['error'] or 'read it'}; "
                              f"peer: {theirs_info['error'] or 'read it'}")
            else:
                report.agree(*key, "both refuse")
            continue
        if len(ours) != len(theirs):
            report.differ(*key, "volume", "sweeps", f"{len(ours)} vs {len(theirs)}")
        for mine, peer_sweep in zip(ours, theirs):
            compare_sweep(report, key, f"sweep {mine['number']}", mine, peer_sweep,
                          reference.get("integer_fills", {}))


def main():
    out_dir = pathlib.Path(sys.argv[1])
    report = compare.Report()
    for case in cfradial1_cases.all_cases():
        compare_case(report, out_dir, case.name)
    target = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else out_dir / "cfradial1-report.md"
    with open(target, "w") as stream:
        unexplained, listed = compare.write_report(report, stream, cfradial1_explanations.EXPLANATIONS)
    with open(target) as stream:
        sys.stdout.write(stream.read())
    print(f"\n{listed} difference rows, {unexplained} unexplained; report in {target}")


if __name__ == "__main__":
    main()
