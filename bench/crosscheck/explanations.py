"""Why _vorlan and a peer differ: the known causes, matched against the compare rows.

Each entry is either a rule of _vorlan ("rule") or a known behaviour of the peer
("peer"); a row that no entry matches is reported as unexplained, so a new difference
cannot hide among the known ones. Patterns are regular expressions searched in the
row's field and text.
"""

import dataclasses
import re


@dataclasses.dataclass(frozen=True)
class Explanation:
    key: str
    kind: str  # "rule" (what _vorlan does on purpose) or "peer" (the peer's own behaviour)
    peer: str | None  # None: either peer
    field: str
    text: str
    why: str


EXPLANATIONS = (
    Explanation("R1", "rule", None, r"^CCORH$", r"^\d+ cells valued only in the peer \(values -6;",
                "Clutter filter power: _vorlan treats raw code 2 as no value (codes below 3), "
                "the peers mask only codes 0 and 1; code 2 is -6 dB with CFP's offset of 8."),
    Explanation("R3", "rule", "pyart", r"^site", r"_vorlan np\.float64\(nan\) vs peer np\.float64\(0\.0\)",
                "A volume without a site block (MSG_1 archives) has NaN position in _vorlan; "
                "Py-ART reports 0, 0, 0 unless given a station."),
    Explanation("P1", "peer", "pyart", r"^read$", r"No MSG31 records found",
                "Py-ART refuses a volume without radials (KJKL holds only the metadata "
                "record); _vorlan returns its metadata and no sweeps, as does MetPy."),
    Explanation("P2", "peer", "pyart", r"^read$", r"unknown compression record",
                "Py-ART needs the 24-byte volume header, which a lone intermediate chunk lacks; "
                "_vorlan and MetPy read its LDM record directly."),
    Explanation("P3", "peer", "pyart", r".", r"peer interpolated these onto its finer axis",
                "Py-ART regrids 1 km legacy (or 300 m TDWR) reflectivity onto its finer "
                "volume-wide axis by interpolation; the values were compared on Py-ART's "
                "un-interpolated gates."),
    Explanation("P4", "peer", "pyart", r"^site", r"_vorlan np\.float64\(32926\.0\)",
                "The TDWR volume block stores latitude/longitude in thousandths of a degree; "
                "_vorlan (like MetPy) returns the stored value, Py-ART substitutes its own "
                "station table for sites starting with T."),
    Explanation("P5", "peer", "pyart", r"^fixed angle$", r".",
                "For MSG_1 volumes Py-ART takes the first radial's elevation rounded to "
                "0.1 degree; _vorlan takes the pattern's cut (three low bits of the code "
                "ignored) or, where the pattern has no cut (the MSG_5 of these files has "
                "none), the median elevation of the sweep's radials."),
)


def explain(peer, field, text, known=EXPLANATIONS):
    """The first explanation of known that matches a row, or None."""
    for entry in known:
        if entry.peer not in (None, peer):
            continue
        if re.search(entry.field, field) and re.search(entry.text, text):
            return entry
    return None
