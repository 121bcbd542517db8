"""Compares the _vorlan dumps with the peer dumps, sweep by sweep, and lists every difference.

Usage: python compare.py OUT_DIR [REPORT.md]. Needs only NumPy. Peer rays are put in
_vorlan's order first (stable sort by float32 azimuth, NaN last); sweeps are matched by
elevation number, which both peers use to file radials. A difference is printed with the
place it occurs and an example; sameness is only counted.
"""

import collections
import pathlib
import sys

import numpy as np

import cases
import explanations
import sweepdump

PEERS = ("pyart", "metpy")
TIME_TOLERANCE_S = 2e-6  # the peers add milliseconds in float64 in another order
RANGE_TOLERANCE_M = 1e-3


def _ulps(a, b):
    """Distance in float32 units in the last place, for finite values of equal sign."""
    ia = a.astype(np.float32).view(np.int32).astype(np.int64)
    ib = b.astype(np.float32).view(np.int32).astype(np.int64)
    return np.abs(ia - ib)


class Report:
    def __init__(self):
        self.rows = []
        self.same = collections.Counter()

    def differ(self, case, peer, where, field, text):
        self.rows.append((case, peer, where, field, text))

    def agree(self, case, peer, what):
        self.same[(case, peer, what)] += 1


def _peer_order(sweep):
    return np.argsort(sweep[sweep["notes"].get("ray_order", "azimuth")], kind="stable")


def _compare_vector(report, key, where, field, ours, theirs, tolerance):
    if ours.shape != theirs.shape:
        report.differ(*key, where, field, f"lengths {ours.shape[0]} vs {theirs.shape[0]}")
        return
    both_nan = np.isnan(ours) & np.isnan(theirs)
    delta = np.where(both_nan, 0.0, np.abs(ours.astype(np.float64) - theirs))
    delta = np.where(np.isnan(delta), np.inf, delta)
    bad = np.flatnonzero(delta > tolerance)
    if bad.size == 0:
        report.agree(*key, field)
        return
    i = bad[0]
    report.differ(*key, where, field,
                  f"{bad.size} of {ours.size} differ (max |d| {delta.max():.6g}); "
                  f"first at ray {i}: _vorlan {ours[i]!r} vs peer {theirs[i]!r}")


def _axis(values):
    step = float(values[1] - values[0]) if values.size > 1 else float("nan")
    return f"{values.size} cells from {float(values[0]):g} m by {step:g} m" if values.size else "none"


def _compare_range(report, key, where, ours, axes):
    """Our axis should start at the peers' nearest first gate and step by their finest spacing."""
    first = min(a[0] for a in axes.values())
    step = min(a[1] for a in axes.values())
    expected = np.float32(first) + np.arange(ours.size, dtype=np.float32) * np.float32(step)
    if np.all(np.abs(ours.astype(np.float64) - expected) <= RANGE_TOLERANCE_M):
        report.agree(*key, "range")
        return
    report.differ(*key, where, "range", f"_vorlan {_axis(ours)}; peer moments start at "
                  f"{first:g} m, finest spacing {step:g} m")


def _gate_of_cell(ours_range, axis, width):
    """For each of our range cells, the peer gate whose centre lies within half a spacing."""
    first, step = axis[0], axis[1]
    if step <= 0:
        return np.where(np.arange(ours_range.size) < width, np.arange(ours_range.size), -1)
    gate = np.rint((ours_range.astype(np.float64) - first) / step).astype(np.int64)
    centre = first + gate * step
    near = np.abs(ours_range - centre) <= step / 2 + RANGE_TOLERANCE_M
    return np.where(near & (gate >= 0) & (gate < width), gate, -1)


def _compare_grid(report, key, where, name, ours, ours_range, theirs, axis, peer_azimuth):
    """Compares each of our cells with the peer gate at the same range (its own gate geometry)."""
    if ours.shape[1] != ours_range.size:
        report.differ(*key, where, name, f"grid has {ours.shape[1]} gates but the range axis "
                      f"{ours_range.size}")
        return
    gate_of_cell = _gate_of_cell(ours_range, axis, theirs.shape[1])
    placed = np.full(ours.shape, np.nan, dtype=np.float32)
    mapped = gate_of_cell >= 0
    placed[:, mapped] = theirs[:, gate_of_cell[mapped]]
    problems = []
    unreached = np.ones(theirs.shape[1], dtype=bool)
    unreached[gate_of_cell[mapped]] = False
    lost = ~np.isnan(theirs[:, unreached])
    if lost.any():
        problems.append(f"{np.count_nonzero(lost)} peer values at gates _vorlan's axis does not "
                        f"hold (gates {np.flatnonzero(unreached)[lost.any(0)][[0, -1]].tolist()} "
                        f"of the peer's {axis[2]} at {axis[0]:g} m by {axis[1]:g} m)")
    a, b = ours, placed
    ours_only = ~np.isnan(a) & np.isnan(b)
    theirs_only = np.isnan(a) & ~np.isnan(b)
    both = ~np.isnan(a) & ~np.isnan(b)
    unequal = both & (a != b)
    if ours_only.any():
        r, g = np.argwhere(ours_only)[0]
        problems.append(f"{np.count_nonzero(ours_only)} cells valued only in _vorlan "
                        f"(first ray {r} az {peer_azimuth[r]:.3f} cell {g}: {a[r, g]!r})")
    if theirs_only.any():
        values = np.unique(b[theirs_only])
        r, g = np.argwhere(theirs_only)[0]
        shown = ", ".join(f"{v:g}" for v in values[:4]) + (" ..." if values.size > 4 else "")
        problems.append(f"{np.count_nonzero(theirs_only)} cells valued only in the peer "
                        f"(values {shown}; first ray {r} cell {g})")
    if unequal.any():
        ulps = _ulps(a[unequal], b[unequal])
        r, g = np.argwhere(unequal)[0]
        problems.append(f"{np.count_nonzero(unequal)} of {np.count_nonzero(both)} common "
                        f"cells unequal (max {ulps.max()} ulp, max |d| "
                        f"{np.abs(a[unequal] - b[unequal]).max():.6g}; first ray {r} cell {g}: "
                        f"_vorlan {a[r, g]!r} vs peer {b[r, g]!r})")
    for problem in problems:  # one row each, so each gets its own cause
        report.differ(*key, where, name, problem)
    if not problems:
        report.agree(*key, "moment grids")


def compare_sweep(report, key, where, ours, theirs):
    order = _peer_order(theirs)
    if ours["azimuth"].size != order.size:
        report.differ(*key, where, "rays", f"{ours['azimuth'].size} vs {order.size}")
        return
    report.agree(*key, "ray count")
    for field, tolerance in (("azimuth", 0.0), ("elevation", 0.0),
                             ("time", TIME_TOLERANCE_S)):
        _compare_vector(report, key, where, field, ours[field], theirs[field][order], tolerance)
    axes = {n: a for n, a in theirs["notes"]["axes"].items() if n in ours["moments"]}
    if axes and all(a[1] > 0 for a in axes.values()):  # step 0: gates matched by number
        _compare_range(report, key, where, ours["range"], axes)
    if "fixed_angle" in theirs["notes"] and "fixed_angle" in ours["notes"]:
        ours_angle, theirs_angle = ours["notes"]["fixed_angle"], theirs["notes"]["fixed_angle"]
        if ours_angle == theirs_angle:
            report.agree(*key, "fixed angle")
        else:
            report.differ(*key, where, "fixed angle",
                          f"_vorlan {ours_angle!r} vs peer {theirs_angle!r}")
    interpolated = set(theirs["notes"].get("interpolated", []))
    if interpolated:
        report.differ(*key, where, ",".join(sorted(interpolated)),
                      "peer interpolated these onto its finer axis; compared its "
                      "un-interpolated gates instead")
    peer_azimuth = theirs["azimuth"][order]
    for name in sorted(set(ours["moments"]) | {n for n in theirs["moments"] if "~" not in n}):
        mine = ours["moments"].get(name)
        peer = theirs["moments"].get(name + "~raw", theirs["moments"].get(name))
        if mine is None:
            if not np.all(np.isnan(peer)):
                report.differ(*key, where, name, "only the peer has this moment")
            continue
        if peer is None:
            report.differ(*key, where, name, "only _vorlan has this moment")
            continue
        _compare_grid(report, key, where, name, mine, ours["range"], peer[order],
                      theirs["notes"]["axes"][name], peer_azimuth)


def compare_case(report, out_dir, case_name, peers=PEERS):
    ours, ours_info = sweepdump.load(sweepdump.case_file(out_dir, "vorlan", case_name))
    for peer in peers:
        key = (case_name, peer)
        theirs, theirs_info = sweepdump.load(sweepdump.case_file(out_dir, peer, case_name))
        if ours_info["error"] or theirs_info["error"]:
            if ours_info["error"] != theirs_info["error"]:
                report.differ(*key, "volume", "read",
                              f"_vorlan: {ours_info['error'] or 'read it'}; "
                              f"peer: {theirs_info['error'] or 'read it'}")
            if ours_info["error"] or theirs_info["error"]:
                continue
        by_number = collections.defaultdict(list)
        for sweep in ours:
            by_number[sweep["number"]].append(sweep)
        peer_numbers = {s["number"]: s for s in theirs}
        for number in sorted(set(by_number) | set(peer_numbers)):
            where = f"sweep {number}"
            mine, peer_sweep = by_number.get(number, []), peer_numbers.get(number)
            if not mine or peer_sweep is None:
                side = "_vorlan" if mine else "the peer"
                count = len(mine) if mine else peer_sweep["azimuth"].size
                report.differ(*key, where, "sweeps",
                              f"elevation number {number} only in {side} ({count} rays)")
                continue
            if len(mine) > 1:
                report.differ(*key, where, "sweeps",
                              f"_vorlan splits elevation number {number} into {len(mine)} "
                              f"sweeps ({', '.join(str(s['azimuth'].size) for s in mine)} rays)")
                continue
            compare_sweep(report, key, where, mine[0], peer_sweep)
        if ours_info.get("site") and theirs_info.get("site"):
            _compare_vector(report, key, "volume", "site lat/lon/alt",
                            np.array(ours_info["site"]), np.array(theirs_info["site"]), 1e-9)


def _grouped(rows, known):
    """Explained rows of one cause, and unexplained rows of one text, become one row each."""
    groups = collections.OrderedDict()
    for case, peer, where, field, text in rows:
        cause = explanations.explain(peer, field, text, known)
        group = (case, peer, field, cause.key if cause else text)
        groups.setdefault(group, [cause, text, []])[2].append(where)
    for (case, peer, field, _), (cause, text, places) in groups.items():
        if len(places) > 1 and all(p.startswith("sweep ") for p in places):
            places = ["sweeps " + ", ".join(p.split(" ", 1)[1] for p in places)]
        yield (case, peer, "; ".join(places), field, text,
               f"{cause.key} ({cause.kind})" if cause else "UNEXPLAINED")


def write_report(report, stream, known=explanations.EXPLANATIONS):
    """The table of differences, the causes named in it, and how many checks agreed."""
    rows = list(_grouped(report.rows, known))
    stream.write("| case | peer | where | field | difference (first of the group) | cause |\n"
                 "|---|---|---|---|---|---|\n")
    for row in rows:
        stream.write("| " + " | ".join(str(x).replace("|", "/") for x in row) + " |\n")
    stream.write("\nCauses:\n\n")
    for entry in known:
        stream.write(f"- {entry.key} ({entry.kind}): {entry.why}\n")
    agreed = collections.Counter()
    for (case, peer, what), count in report.same.items():
        agreed[(case, peer)] += count
    stream.write("\nChecks that agreed, per case and peer:\n\n")
    for (case, peer), count in sorted(agreed.items()):
        stream.write(f"- {case} / {peer}: {count}\n")
    return sum(1 for row in rows if row[-1] == "UNEXPLAINED"), len(rows)


def main(all_cases=cases.all_cases, peers=PEERS, known=explanations.EXPLANATIONS, checks=(compare_case,)):
    out_dir = pathlib.Path(sys.argv[1])
    report = Report()
    for case in all_cases():
        for check in checks:
            check(report, out_dir, case.name, peers)
    target = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else out_dir / "report.md"
    with open(target, "w") as stream:
        unexplained, listed = write_report(report, stream, known)
    with open(target) as stream:
        sys.stdout.write(stream.read())
    print(f"\n{listed} difference rows, {unexplained} unexplained; report in {target}")


if __name__ == "__main__":
    main()
