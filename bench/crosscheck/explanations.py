"""Why _vorlan and a peer differ on the Level II files: the known causes, each with its bound
(xradar's own reading: xradar_explanations).

Each entry is a rule of _vorlan ("rule") or a known behaviour of the peer ("peer"), held to
the size and place of its cause (see causes). The facts a bound rests on come from the peers'
own reading of the file: Py-ART's record type and site table, MetPy's volume block.
"""

import re

import numpy as np

from causes import Explanation, all_values

STATION = re.compile(r"[A-Z][A-Z0-9]{3}")


def _legacy_without_pattern(info):
    """An MSG_1 volume whose coverage pattern, if any, has no cuts (as Py-ART reads it)."""
    return info.get("legacy") is True and info.get("pattern_cuts") == 0


def synthesised_cut(elevations):
    """The cut _vorlan makes for a sweep without a coverage pattern: the upper median of its
    radials' elevations as an angle code, three low bits dropped."""
    upper = np.sort(np.asarray(elevations, dtype=np.float32))[elevations.size // 2]
    code = int(np.round(np.float32(upper) * np.float32(32768.0) / np.float32(180.0)))
    return (min(max(code, 0), 65535) & 0xFFF8) * 180.0 / 32768.0


def _legacy_fixed_angle(difference):
    """On an MSG_1 volume without a pattern: _vorlan's angle is the synthesised cut of its own
    radials and Py-ART's is its first radial's elevation rounded to 0.1 degree."""
    c = difference.context
    if not _legacy_without_pattern(c.theirs_info) or c.ours_sweep is None:
        return False
    first = np.float32(c.theirs_sweep["elevation"][0])  # Py-ART keeps recording order
    return (float(difference.facts["ours"][0]) == synthesised_cut(c.ours_sweep["elevation"])
            and float(difference.facts["theirs"][0]) == float(np.round(first, 1)))


def _no_site_block(difference):
    """A legacy volume without a site block (by Py-ART's facts, else by the file's as MetPy
    reads it): _vorlan NaN, the peer exactly 0."""
    reference = difference.context.reference or {}
    without_block = (reference.get("legacy") is True and "volume_block" in reference
                     and reference["volume_block"] is None)
    return ((_legacy_without_pattern(difference.context.theirs_info) or without_block)
            and bool(np.isnan(difference.facts["ours"][0])) and float(difference.facts["theirs"][0]) == 0.0)


def _tdwr_station_table(difference):
    """A TDWR station (T...): Py-ART's value is its own table's entry for the station; the
    file's position lies within 0.1 degree of it and _vorlan's altitude is the volume block's
    site height plus feedhorn height."""
    info = difference.context.theirs_info
    table, name = info.get("station_table"), info.get("instrument_name") or ""
    block = (difference.context.reference or {}).get("volume_block")
    if not table or not block or not name.startswith("T"):
        return False
    part = ("site latitude", "site longitude", "site altitude").index(difference.field)
    ours, theirs = float(difference.facts["ours"][0]), float(difference.facts["theirs"][0])
    if theirs != float(table[part]):
        return False
    _, _, site_height_m, feedhorn_height_m = block
    return ours == site_height_m + feedhorn_height_m if part == 2 else abs(ours - theirs) <= 0.1


def _thousandths(difference):
    """MetPy's stored value is outside the range of degrees and _vorlan's is it over 1000."""
    limit = 90.0 if difference.field == "site latitude" else 180.0
    ours, theirs = float(difference.facts["ours"][0]), float(difference.facts["theirs"][0])
    return abs(theirs) > limit and abs(theirs / 1000.0) <= limit and ours == theirs / 1000.0


def _no_station_in_header(difference):
    """The peer's name (the volume header's bytes 20-23) is no station; _vorlan's is the file
    name's station or UNKN."""
    ours, theirs = difference.facts["ours"], difference.facts["theirs"]
    if STATION.fullmatch(theirs or ""):
        return False
    stem = difference.case.rsplit("/", 1)[-1][:4]
    return ours == "UNKN" or (ours == stem and STATION.fullmatch(stem) is not None)


def _refused_and_read(text, condition):
    def holds(difference):
        return (difference.facts["ours"] is None and text in (difference.facts["theirs"] or "")
                and condition(difference))
    return holds


EXPLANATIONS = (
    Explanation("R1", "rule", None, "CCORH", "theirs_only", "every such cell exactly -6 dB", all_values(-6.0),
                "Clutter filter power: _vorlan treats raw code 2 as no value (codes below 3), "
                "the peers mask only codes 0 and 1; code 2 is -6 dB with CFP's offset of 8."),
    Explanation("R2", "rule", None, "instrument name", "text",
                "the peer's name is no station (blank or NUL bytes); _vorlan's is the file name's or UNKN",
                _no_station_in_header,
                "Where the volume header's bytes 20-23 hold no station, _vorlan names the file "
                "name's station, else UNKN; the peers return the four bytes as they are."),
    Explanation("R3", "rule", ("pyart", "xradar"), "site (latitude|longitude|altitude)", "values",
                "legacy volumes without a pattern (Py-ART) or a volume block (the file); _vorlan NaN against "
                "exactly 0",
                _no_site_block,
                "A volume without a site block (MSG_1 archives) has NaN position in _vorlan; "
                "Py-ART and xradar report 0, 0, 0 (Py-ART unless given a station)."),
    Explanation("R4", "rule", ("metpy", "xradar"), "site (latitude|longitude)", "values",
                "MetPy's value out of range for degrees and _vorlan's exactly it / 1000",
                _thousandths,
                "Some TDWR volume blocks store latitude and longitude in thousandths of a "
                "degree; _vorlan divides by 1000 where that brings them into range, MetPy "
                "and xradar return the stored value."),
    Explanation("P1", "peer", "pyart", "read", "read", "_vorlan reads it and finds no sweeps",
                _refused_and_read("No MSG31 records found", lambda d: d.context.ours_info.get("sweeps") == []),
                "Py-ART refuses a volume without radials (KJKL holds only the metadata "
                "record); _vorlan returns its metadata and no sweeps, as does MetPy."),
    Explanation("P2", "peer", "pyart", "read", "read", "_vorlan reads it; the input has no volume header",
                _refused_and_read("unknown compression record",
                                  lambda d: (d.context.reference or {}).get("volume_header") is False),
                "Py-ART needs the 24-byte volume header, which a lone intermediate chunk lacks; "
                "_vorlan and MetPy read its LDM record directly."),
    Explanation("P3", "peer", "pyart", "DBZH", "interpolated", "only the moments and scans Py-ART's warning names",
                lambda d: True,
                "Py-ART regrids 1 km legacy (or 300 m TDWR) reflectivity onto its finer "
                "volume-wide axis by interpolation; the values were compared on Py-ART's "
                "un-interpolated gates."),
    Explanation("P4", "peer", "pyart", "site (latitude|longitude|altitude)", "values",
                "TDWR stations; peer = Py-ART's own table entry, file position within 0.1 degree of it, "
                "_vorlan's altitude = the volume block's site plus feedhorn height",
                _tdwr_station_table,
                "For stations starting with T (TDWR) Py-ART substitutes its own station table "
                "for the position the volume block holds (TDAL: 32.9076, -96.9568, 622 ft against "
                "the block's 32.926, -96.968, 378 m)."),
    Explanation("P5", "peer", "pyart", "fixed angle", "values",
                "MSG_1 volumes without a pattern; _vorlan = the synthesised cut of its radials, "
                "peer = its first radial rounded to 0.1 degree",
                _legacy_fixed_angle,
                "For MSG_1 volumes Py-ART takes the first radial's elevation rounded to 0.1 "
                "degree; without a coverage pattern _vorlan's cut is the sweep's upper median "
                "elevation as an angle code with its three low bits dropped."),
)
