"""Compares the _vorlan dumps with the peer dumps, sweep by sweep, and lists every difference.

Usage: python compare.py OUT_DIR [REPORT.md] (the Level II cases; sigmet_compare and
cfradial1_compare run the same comparison over their own cases and causes). Needs only
NumPy. Sweeps are matched by number, rays by what they are (matching: time and angles,
nearest, one to one), so neither reader's order matters. Compared: the ray count, azimuth,
elevation, time, range axis, fixed angle and sweep mode of each sweep, every gate of every
moment, and the instrument name and site position of the volume. A difference is a row
with the place it occurs, an example and the facts its causes are tested on (causes);
sameness is only counted.
"""

import collections
import dataclasses
import pathlib
import sys

import numpy as np

import cases
import causes
import explanations
import matching
import sweepdump
import xradar_explanations

PEERS = ("pyart", "metpy", "xradar")
TIME_TOLERANCE_S = 2e-6  # the peers add milliseconds in float64 in another order
RANGE_TOLERANCE_M = matching.RANGE_TOLERANCE_M
SITE_TOLERANCE = 1e-9
KNOWN = explanations.EXPLANATIONS + xradar_explanations.EXPLANATIONS


@dataclasses.dataclass(frozen=True)
class Context:
    """What a cause may look at besides the row: both sides' volume info and sweeps."""
    ours_info: dict
    theirs_info: dict
    reference: dict | None = None  # a third reader's facts about the file (CfRadial1: netCDF4)
    ours_sweep: dict | None = None
    theirs_sweep: dict | None = None
    rays: tuple | None = None  # (our rays, the peer's rays) of the sweep's matched pairs


@dataclasses.dataclass
class Difference:
    case: str
    peer: str
    where: str
    field: str
    what: str  # the kind of row: read, sweeps, rays, values, text, ours_only, theirs_only, ...
    text: str
    facts: dict
    context: Context


class Report:
    def __init__(self):
        self.rows = []
        self.same = collections.Counter()

    def differ(self, key, where, field, what, text, facts=None, context=None):
        self.rows.append(Difference(*key, where, field, what, text, facts or {}, context))

    def agree(self, key, what):
        self.same[(*key, what)] += 1


def compare_values(report, key, where, field, ours, theirs, tolerance, context, rays=None):
    """Two vectors entry by entry; NaN equals NaN. rays names our ray of each entry."""
    ours, theirs = np.atleast_1d(ours), np.atleast_1d(theirs)
    if ours.shape != theirs.shape:
        report.differ(key, where, field, "values", f"lengths {ours.shape[0]} vs {theirs.shape[0]}",
                      {"ours": ours, "theirs": theirs, "all_ours": ours, "all_theirs": theirs}, context)
        return
    both_nan = np.isnan(ours) & np.isnan(theirs)
    delta = np.where(both_nan, 0.0, np.abs(ours.astype(np.float64) - theirs))
    delta = np.where(np.isnan(delta), np.inf, delta)
    bad = np.flatnonzero(delta > tolerance)
    if bad.size == 0:
        report.agree(key, field)
        return
    i = bad[0]
    at = f"ray {rays[i]}" if rays is not None else f"entry {i}"
    report.differ(key, where, field, "values",
                  f"{bad.size} of {ours.size} differ (max |d| {delta.max():.6g}); "
                  f"first at {at}: _vorlan {ours[i]!r} vs peer {theirs[i]!r}",
                  {"ours": ours[bad], "theirs": theirs[bad], "index": bad, "all_ours": ours,
                   "all_theirs": theirs}, context)


def compare_text(report, key, where, field, ours, theirs, context):
    if ours == theirs:
        report.agree(key, field)
    else:
        report.differ(key, where, field, "text", f"_vorlan {ours!r} vs peer {theirs!r}",
                      {"ours": ours, "theirs": theirs}, context)


def _axis_text(values):
    step = float(values[1] - values[0]) if values.size > 1 else float("nan")
    return f"{values.size} cells from {float(values[0]):g} m by {step:g} m" if values.size else "none"


def _compare_axis(report, key, where, ours, axes, context):
    """Our axis should start at the peers' nearest first gate and step by their finest spacing."""
    first = min(a[0] for a in axes.values())
    step = min(a[1] for a in axes.values())
    expected = np.float32(first) + np.arange(ours.size, dtype=np.float32) * np.float32(step)
    if np.all(np.abs(ours.astype(np.float64) - expected) <= RANGE_TOLERANCE_M):
        report.agree(key, "range")
        return
    report.differ(key, where, "range", "axis", f"_vorlan {_axis_text(ours)}; peer moments start at "
                  f"{first:g} m, finest spacing {step:g} m", {"ours": ours, "theirs": expected}, context)


def compare_grid(report, key, where, name, ours, ours_range, theirs, axis, rays, context, codes=None):
    """Each of our cells against the peer gate at the same range (its own gate geometry).
    ours and theirs hold the matched rays in the same order; rays names our ray of each.
    codes, where the peer dumped them, are its stored codes of theirs, handed to the causes
    of the cells valued only in the peer."""
    if ours.shape[1] != ours_range.size:
        report.differ(key, where, name, "shape", f"grid has {ours.shape[1]} gates but the range axis "
                      f"{ours_range.size}", {}, context)
        return
    gate_of_cell = matching.gate_of_cell(ours_range, axis, theirs.shape[1])
    placed = matching.place_gates(theirs, gate_of_cell)
    problems = []
    unreached = np.ones(theirs.shape[1], dtype=bool)
    unreached[gate_of_cell[gate_of_cell >= 0]] = False
    lost = ~np.isnan(theirs[:, unreached])
    if lost.any():
        problems.append(("beyond_axis", f"{np.count_nonzero(lost)} peer values at gates _vorlan's axis "
                         f"does not hold (gates {np.flatnonzero(unreached)[lost.any(0)][[0, -1]].tolist()} "
                         f"of the peer's {axis[2]} at {axis[0]:g} m by {axis[1]:g} m)",
                         {"values": theirs[:, unreached][lost]}))
    a, b = ours, placed
    ours_only = ~np.isnan(a) & np.isnan(b)
    theirs_only = np.isnan(a) & ~np.isnan(b)
    both = ~np.isnan(a) & ~np.isnan(b)
    unequal = both & (a != b)
    for mask, what, side, values in ((ours_only, "ours_only", "_vorlan", a), (theirs_only, "theirs_only", "the peer", b)):
        if mask.any():
            shown = np.unique(values[mask])
            r, g = np.argwhere(mask)[0]
            listed = ", ".join(f"{v:g}" for v in shown[:4]) + (" ..." if shown.size > 4 else "")
            facts = {"values": values[mask]}
            if codes is not None and what == "theirs_only":
                facts["codes"] = matching.place_gates(codes, gate_of_cell)[mask]
            problems.append((what, f"{np.count_nonzero(mask)} cells valued only in {side} (values {listed}; "
                             f"first ray {rays[r]} cell {g})", facts))
    if unequal.any():
        ulps = causes.ulps(a[unequal], b[unequal])
        r, g = np.argwhere(unequal)[0]
        problems.append(("unequal", f"{np.count_nonzero(unequal)} of {np.count_nonzero(both)} common cells "
                         f"unequal (max {ulps.max()} ulp, max |d| {np.abs(a[unequal] - b[unequal]).max():.6g}; "
                         f"first ray {rays[r]} cell {g}: _vorlan {a[r, g]!r} vs peer {b[r, g]!r})",
                         {"ours": a[unequal], "theirs": b[unequal]}))
    for what, text, facts in problems:  # one row each, so each gets its own cause
        report.differ(key, where, name, what, text, facts, context)
    if not problems:
        report.agree(key, "moment grids")


def _ray_text(sweep, i):
    return (f"ray {i} (az {float(sweep['azimuth'][i]):.3f}, el {float(sweep['elevation'][i]):.3f}, "
            f"t {float(sweep['time'][i]):.3f})")


def compare_rays(report, key, where, ours, theirs, context):
    """Pairs the rays; reports differing counts, unpaired rays and ambiguous pairs."""
    match = matching.match_rays(ours, theirs)
    n, m = ours["azimuth"].size, theirs["azimuth"].size
    if n != m or match.only_ours.size or match.only_theirs.size:
        unpaired = [f"_vorlan {_ray_text(ours, i)}" for i in match.only_ours[:2]]
        unpaired += [f"peer {_ray_text(theirs, i)}" for i in match.only_theirs[:2]]
        report.differ(key, where, "rays", "count", f"{n} vs {m} rays; unpaired: {', '.join(unpaired)}",
                      {"ours": n, "theirs": m, "only_ours": match.only_ours, "only_theirs": match.only_theirs},
                      context)
    else:
        report.agree(key, "ray count")
    if match.ambiguous:
        side, ray, rival, own, rival_cost = match.ambiguous[0]
        report.differ(key, where, "rays", "ambiguous",
                      f"{len(match.ambiguous)} rays with a rival as near as their partner; first: {side} "
                      f"ray {ray} paired at distance {own:.4g}, another at {rival_cost:.4g}",
                      {"pairs": match.ambiguous}, context)
    return match


def compare_sweep(report, key, where, ours, theirs, context):
    context = dataclasses.replace(context, ours_sweep=ours, theirs_sweep=theirs)
    match = compare_rays(report, key, where, ours, theirs, context)
    mine, peer = match.ours, match.theirs
    context = dataclasses.replace(context, rays=(mine, peer))
    for field, tolerance in (("azimuth", 0.0), ("elevation", 0.0), ("time", TIME_TOLERANCE_S)):
        compare_values(report, key, where, field, ours[field][mine], theirs[field][peer], tolerance, context, mine)
    notes, peer_notes = ours["notes"], theirs["notes"]
    axes = {n: a for n, a in peer_notes.get("axes", {}).items() if n in ours["moments"]}
    if axes and all(a[1] > 0 for a in axes.values()):  # the peer's own gate geometry per moment
        _compare_axis(report, key, where, ours["range"], axes, context)
    else:  # gates matched by number: the range vectors themselves
        compare_values(report, key, where, "range", ours["range"], theirs["range"], RANGE_TOLERANCE_M, context)
    if "fixed_angle" in notes and "fixed_angle" in peer_notes:
        compare_values(report, key, where, "fixed angle", np.float64(notes["fixed_angle"]),
                       np.float64(peer_notes["fixed_angle"]), 0.0, context)
    if "sweep_mode" in notes and "sweep_mode" in peer_notes:
        compare_text(report, key, where, "sweep mode", notes["sweep_mode"], peer_notes["sweep_mode"], context)
    for name in peer_notes.get("interpolated", []):
        report.differ(key, where, name, "interpolated", "peer interpolated these onto its finer axis; "
                      "compared its un-interpolated gates instead", {}, context)
    for name in sorted(set(ours["moments"]) | {n for n in theirs["moments"] if "~" not in n}):
        grid = ours["moments"].get(name)
        peer_grid = theirs["moments"].get(name + "~raw", theirs["moments"].get(name))
        if grid is None:
            if not np.all(np.isnan(peer_grid)):
                report.differ(key, where, name, "theirs_moment", "only the peer has this moment", {}, context)
            continue
        if peer_grid is None:
            report.differ(key, where, name, "ours_moment", "only _vorlan has this moment", {}, context)
            continue
        axis = peer_notes.get("axes", {}).get(name, [0.0, 0.0, peer_grid.shape[1]])
        codes = theirs["moments"].get(name + "~code")
        compare_grid(report, key, where, name, grid[mine], ours["range"], peer_grid[peer], axis, mine, context,
                     None if codes is None else codes[peer])


def compare_volume(report, key, ours, ours_info, theirs, theirs_info, reference=None):
    """One peer's view of a case against ours: the read, the volume fields, every sweep."""
    context = Context(ours_info, theirs_info, reference)
    if ours_info["error"] and theirs_info["error"]:  # each in its own words
        report.agree(key, "both refuse")
        return
    if ours_info["error"] or theirs_info["error"]:
        report.differ(key, "volume", "read", "read", f"_vorlan: {ours_info['error'] or 'read it'}; "
                      f"peer: {theirs_info['error'] or 'read it'}",
                      {"ours": ours_info["error"], "theirs": theirs_info["error"]}, context)
        return
    if ours_info.get("instrument_name") is not None and theirs_info.get("instrument_name") is not None:
        compare_text(report, key, "volume", "instrument name", ours_info["instrument_name"],
                     theirs_info["instrument_name"], context)
    if ours_info.get("site") and theirs_info.get("site"):
        for part, mine, peer in zip(("latitude", "longitude", "altitude"), ours_info["site"], theirs_info["site"]):
            compare_values(report, key, "volume", f"site {part}", np.float64(mine), np.float64(peer),
                           SITE_TOLERANCE, context)
    by_number = collections.defaultdict(list)
    for sweep in ours:
        by_number[sweep["number"]].append(sweep)
    peer_numbers = {s["number"]: s for s in theirs}
    for number in sorted(set(by_number) | set(peer_numbers)):
        where = f"sweep {number}"
        mine, peer_sweep = by_number.get(number, []), peer_numbers.get(number)
        if not mine or peer_sweep is None:
            side = "_vorlan" if mine else "the peer"
            count = mine[0]["azimuth"].size if mine else peer_sweep["azimuth"].size
            report.differ(key, where, "sweeps", "sweeps", f"sweep number {number} only in {side} ({count} rays)",
                          {"side": side}, context)
            continue
        if len(mine) > 1:
            report.differ(key, where, "sweeps", "split", f"_vorlan splits sweep number {number} into "
                          f"{len(mine)} sweeps ({', '.join(str(s['azimuth'].size) for s in mine)} rays)",
                          {}, context)
            continue
        compare_sweep(report, key, where, mine[0], peer_sweep, context)


def compare_case(report, out_dir, case_name, peers, reference=None):
    """Every peer's dump of a case against ours; reference names the dump of a third reader's
    facts about the file, handed to the causes (None where it refused the file)."""
    ours, ours_info = sweepdump.load(sweepdump.case_file(out_dir, "vorlan", case_name))
    facts = sweepdump.load(sweepdump.case_file(out_dir, reference, case_name))[1] if reference else None
    for peer in peers:
        theirs, theirs_info = sweepdump.load(sweepdump.case_file(out_dir, peer, case_name))
        compare_volume(report, (case_name, peer), ours, ours_info, theirs, theirs_info,
                       None if facts is None or facts["error"] else facts)
    return ours_info, facts


def _spans(numbers):
    """1, 2, 3, 5 -> "1-3, 5"."""
    spans = []
    for number in sorted(numbers):
        if spans and number == spans[-1][1] + 1:
            spans[-1][1] = number
        else:
            spans.append([number, number])
    return ", ".join(f"{a}-{b}" if b > a else f"{a}" for a, b in spans)


def _grouped(rows, known):
    """Explained rows of one cause, and unexplained rows of one text, become one row each."""
    groups = collections.OrderedDict()
    for row in rows:
        cause = causes.explain(row, known)
        group = (row.case, row.peer, row.field, cause.key if cause else row.text)
        groups.setdefault(group, [cause, row.text, []])[2].append(row.where)
    for (case, peer, field, _), (cause, text, places) in groups.items():
        if len(places) > 1 and all(p.startswith("sweep ") for p in places):
            places = ["sweeps " + _spans([int(p.split(" ", 1)[1]) for p in places])]
        yield case, peer, "; ".join(places), field, text, cause


def write_report(report, stream, known):
    """The table of differences, the causes with their bounds and counts, and how many checks agreed."""
    rows = list(_grouped(report.rows, known))
    stream.write("| case | peer | where | field | difference (first of the group) | cause |\n"
                 "|---|---|---|---|---|---|\n")
    for *row, cause in rows:
        shown = f"{cause.key} ({cause.kind})" if cause else "UNEXPLAINED"
        stream.write("| " + " | ".join(str(x).replace("|", "/") for x in (*row, shown)) + " |\n")
    used = collections.Counter(cause.key for *_, cause in rows if cause)
    stream.write("\nCauses (rows: grouped rows it explains here; bound: what it is held to):\n\n")
    for entry in known:
        stream.write(f"- {entry.key} ({entry.kind}, {used[entry.key]} rows; bound: {entry.bound}): {entry.why}\n")
    stream.write("\nTolerances of the comparison itself: time "
                 f"{TIME_TOLERANCE_S:g} s, range {RANGE_TOLERANCE_M:g} m, site {SITE_TOLERANCE:g}; "
                 "angles, fixed angles and gates exact.\n")
    agreed = collections.Counter()
    for (case, peer, what), count in report.same.items():
        agreed[(case, peer)] += count
    stream.write("\nChecks that agreed, per case and peer:\n\n")
    for (case, peer), count in sorted(agreed.items()):
        stream.write(f"- {case} / {peer}: {count}\n")
    return sum(1 for *_, cause in rows if cause is None), len(rows)


def finish(report, target, known):
    """Writes the report to target, prints it and its totals."""
    with open(target, "w") as stream:
        unexplained, listed = write_report(report, stream, known)
    with open(target) as stream:
        sys.stdout.write(stream.read())
    print(f"\n{listed} difference rows, {unexplained} unexplained; report in {target}")


def main(all_cases=cases.all_cases, peers=PEERS, known=KNOWN, reference="input"):
    out_dir = pathlib.Path(sys.argv[1])
    report = Report()
    for case in all_cases():
        compare_case(report, out_dir, case.name, peers, reference)
    finish(report, pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else out_dir / "report.md", known)


if __name__ == "__main__":
    main()
