"""Known causes of a difference between _vorlan and a peer, each held to its bound.

An explanation names what kind of difference it covers (the field, the kind of row) and a
bound: a test on the measured difference itself (its largest size, its exact offset, every
value it involves) and on the place it occurs (which files, on what condition). A row that
no explanation's bound holds for stays UNEXPLAINED, so the same kind of difference with
another size or elsewhere cannot hide under a known cause. Needs only NumPy.
"""

import dataclasses
import re
from collections.abc import Callable

import numpy as np


@dataclasses.dataclass(frozen=True)
class Explanation:
    key: str
    kind: str  # "rule" (what _vorlan does on purpose) or "peer" (the peer's own behaviour)
    peer: str | tuple | None  # a peer, several, or None: any peer
    field: str  # regular expression matched against the whole field name
    what: str  # regular expression matched against the kind of row (compare's Difference.what)
    bound: str  # the bound, as the report states it
    holds: Callable  # holds(difference) -> bool: the bound, tested on the row's facts
    why: str


def explain(difference, known):
    """The first explanation of known whose kind of row and bound fit difference, or None."""
    for entry in known:
        peers = entry.peer if isinstance(entry.peer, tuple) else (entry.peer,)
        if (None not in peers and difference.peer not in peers) or not re.fullmatch(entry.what, difference.what):
            continue
        if re.fullmatch(entry.field, difference.field) and entry.holds(difference):
            return entry
    return None


# Bounds on the facts compare records; each is strict about every value it looks at.

def deltas(difference):
    """Peer minus _vorlan over the entries that differ (float64)."""
    facts = difference.facts
    return facts["theirs"].astype(np.float64) - facts["ours"].astype(np.float64)


def finite_deltas(difference):
    """deltas, or None where the two sides differ in length or a side has no value."""
    if difference.facts["ours"].shape != difference.facts["theirs"].shape:
        return None
    d = deltas(difference)
    return d if np.all(np.isfinite(d)) else None


def within(limit):
    """Every differing entry within limit."""
    def holds(difference):
        d = finite_deltas(difference)
        return d is not None and bool(np.all(np.abs(d) <= limit))
    return holds


def ulps(a, b):
    """Distance in float32 units in the last place, for finite values of equal sign."""
    ia = np.asarray(a).astype(np.float32).view(np.int32).astype(np.int64)
    ib = np.asarray(b).astype(np.float32).view(np.int32).astype(np.int64)
    return np.abs(ia - ib)


def float32_ulps(difference):
    """Units in the last place between the two sides' differing float32 values."""
    return ulps(difference.facts["ours"], difference.facts["theirs"])


def all_values(*allowed):
    """Every cell of the row holds one of the allowed values (all of them checked, not the first)."""
    def holds(difference):
        return bool(np.all(np.isin(difference.facts["values"], np.asarray(allowed, dtype=np.float32))))
    return holds


def both(*tests):
    return lambda difference: all(test(difference) for test in tests)


# The one difference of sweep mode that every format shares: _vorlan's code for an RHI.
RHI_MODE = Explanation(
    "M1", "rule", None, "sweep mode", "text", "exactly 'elevation_surveillance' against 'rhi'",
    lambda d: d.facts["ours"] == "elevation_surveillance" and d.facts["theirs"] == "rhi",
    "An RHI sweep carries sweep-mode code 1, labelled elevation_surveillance (a SIGMET sweep's "
    "SigmetSweepAttrs.sweep_mode says rhi); the peers name the CfRadial mode rhi.")
