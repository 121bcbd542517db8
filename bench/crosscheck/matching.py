"""Pairs the rays of two readers' views of one sweep by what they are (time and angles), and
a peer's gates with our range cells.

Neither side's order is trusted: a reader may sort by another key, or an RHI's angles may
wrap. Each ray is placed by its azimuth, its elevation (both circular, in degrees) and its
time relative to its own sweep's median time, so a constant time offset between readers
does not move it; pairs are taken nearest first, one to one. Angles decide: time counts
only past the second by which readers' ray times may differ within a sweep, and below it
only to break a tie of angles. Needs only NumPy.
"""

import dataclasses

import numpy as np

# Readers' ray times within a sweep differ by less than a second (whole-second ray times
# against milliseconds), so up to that slack time weighs nothing: jitter of 0.8 s would
# otherwise weigh as much as an RHI's 0.1 degree step. Past it each second weighs 0.1
# degree, so rays at one angle a rotation apart (about 10 s) are told apart by time.
TIME_SLACK_S = 1.0
DEG_PER_SECOND = 0.1
# Within the slack time only orders rays whose angles tie: a second weighs a millionth of
# a degree, far below the finest step between rays (0.008 degree in a fine RHI).
TIE_DEG_PER_SECOND = 1e-6
FAR = 1e6  # a side without a value (NaN) against one with a value
CANDIDATES = 4  # nearest rays kept per ray before pairs are taken
CHUNK = 512  # rays per block of the distance matrix
RANGE_TOLERANCE_M = 1e-3


@dataclasses.dataclass
class Match:
    ours: np.ndarray  # our ray index of each pair
    theirs: np.ndarray  # the peer's ray index of each pair
    cost: np.ndarray  # the pair's distance
    only_ours: np.ndarray  # our rays no peer ray was paired with
    only_theirs: np.ndarray
    ambiguous: list  # (side, ray, rival, cost, rival cost): a rival as near as the partner


def _circular(a, b):
    d = np.abs((a[:, None] - b[None, :] + 180.0) % 360.0 - 180.0)
    return _nan_aware(d, a, b)


def _nan_aware(d, a, b):
    a_nan, b_nan = np.isnan(a)[:, None], np.isnan(b)[None, :]
    return np.where(a_nan & b_nan, 0.0, np.where(a_nan | b_nan, FAR, d))


def _relative_time(times):
    times = np.asarray(times, dtype=np.float64)
    finite = times[np.isfinite(times)]
    return times - (np.median(finite) if finite.size else 0.0)


def _keys(sweep):
    return (np.asarray(sweep["azimuth"], dtype=np.float64), np.asarray(sweep["elevation"], dtype=np.float64),
            _relative_time(sweep["time"]))


def _distance(a, b, rows):
    """Distances from rays rows of a to every ray of b."""
    az_a, el_a, t_a = (k[rows] for k in a)
    az_b, el_b, t_b = b
    time = _nan_aware(np.abs(t_a[:, None] - t_b[None, :]), t_a, t_b)
    beyond_slack = DEG_PER_SECOND * np.maximum(time - TIME_SLACK_S, 0.0)
    within_slack = TIE_DEG_PER_SECOND * np.minimum(time, TIME_SLACK_S)
    return _circular(az_a, az_b) + _circular(el_a, el_b) + beyond_slack + within_slack


def _nearest(a, b, count):
    """For each ray of a, its count nearest rays of b and their distances, nearest first."""
    n, m = a[0].size, b[0].size
    count = min(count, m)
    index = np.zeros((n, count), dtype=np.int64)
    cost = np.zeros((n, count))
    for start in range(0, n, CHUNK):
        rows = np.arange(start, min(start + CHUNK, n))
        d = _distance(a, b, rows)
        part = np.argpartition(d, count - 1, axis=1)[:, :count] if count < m else np.tile(np.arange(m), (rows.size, 1))
        part_cost = np.take_along_axis(d, part, axis=1)
        order = np.argsort(part_cost, axis=1, kind="stable")
        index[rows] = np.take_along_axis(part, order, axis=1)
        cost[rows] = np.take_along_axis(part_cost, order, axis=1)
    return index, cost


def _ambiguous(index, cost, partner_of, partner_cost, side):
    """Rays whose nearest rival on the other side is no farther than twice their partner."""
    found = []
    for ray in np.flatnonzero(partner_of >= 0):
        partner, own = partner_of[ray], partner_cost[ray]
        for rival, rival_cost in zip(index[ray], cost[ray]):
            if rival != partner and rival_cost <= 2.0 * own + 1e-9:
                found.append((side, int(ray), int(rival), float(own), float(rival_cost)))
                break
    return found


def match_rays(ours, theirs):
    """Pairs rays of two sweeps (dicts with azimuth, elevation, time): nearest first, one to one."""
    a, b = _keys(ours), _keys(theirs)
    n, m = a[0].size, b[0].size
    ours_partner = np.full(n, -1, dtype=np.int64)
    theirs_partner = np.full(m, -1, dtype=np.int64)
    pair_cost = np.zeros(n)
    if n and m:
        ours_near, ours_cost = _nearest(a, b, CANDIDATES)
        theirs_near, theirs_cost = _nearest(b, a, CANDIDATES)
        # Candidate pairs from both sides, taken nearest first; rays left over once their
        # candidates are taken look again among what is free, until one side runs out.
        while True:
            free_ours = np.flatnonzero(ours_partner < 0)
            free_theirs = np.flatnonzero(theirs_partner < 0)
            if not free_ours.size or not free_theirs.size:
                break
            sub_a = tuple(k[free_ours] for k in a)
            sub_b = tuple(k[free_theirs] for k in b)
            near, cost = _nearest(sub_a, sub_b, CANDIDATES)
            rows = np.repeat(free_ours, near.shape[1])
            cols = free_theirs[near.ravel()]
            costs = cost.ravel()
            for k in np.argsort(costs, kind="stable"):
                if ours_partner[rows[k]] < 0 and theirs_partner[cols[k]] < 0:
                    ours_partner[rows[k]], theirs_partner[cols[k]] = cols[k], rows[k]
                    pair_cost[rows[k]] = costs[k]
        theirs_pair_cost = np.zeros(m)
        theirs_pair_cost[ours_partner[ours_partner >= 0]] = pair_cost[ours_partner >= 0]
        ambiguous = (_ambiguous(ours_near, ours_cost, ours_partner, pair_cost, "_vorlan")
                     + _ambiguous(theirs_near, theirs_cost, theirs_partner, theirs_pair_cost, "peer"))
    else:
        ambiguous = []
    paired = np.flatnonzero(ours_partner >= 0)
    return Match(paired, ours_partner[paired], pair_cost[paired], np.flatnonzero(ours_partner < 0),
                 np.flatnonzero(theirs_partner < 0), ambiguous)


def gate_of_cell(ours_range, axis, width):
    """For each of our range cells, the peer gate (of width, on axis: first gate, spacing)
    whose centre lies within half a spacing (step 0: the gate of the same number), else -1."""
    first, step = axis[0], axis[1]
    if step <= 0:
        return np.where(np.arange(ours_range.size) < width, np.arange(ours_range.size), -1)
    gate = np.rint((ours_range.astype(np.float64) - first) / step).astype(np.int64)
    centre = first + gate * step
    near = np.abs(ours_range - centre) <= step / 2 + RANGE_TOLERANCE_M
    return np.where(near & (gate >= 0) & (gate < width), gate, -1)


def place_gates(grid, gate_of_cell):
    """A peer grid (rays x its gates) on our cells: NaN where no peer gate lies."""
    placed = np.full((grid.shape[0], gate_of_cell.size), np.nan, dtype=np.float32)
    mapped = gate_of_cell >= 0
    placed[:, mapped] = grid[:, gate_of_cell[mapped]]
    return placed
