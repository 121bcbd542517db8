"""Why _vorlan and xradar differ on the Level II files: xradar's own reading, each held to
its bound. The facts a bound rests on are what the file holds, as MetPy decodes it (the
input dump: each sweep's radials, gate geometries, scales and last radial status), and
xradar's stored codes, read again without mask and scale.
"""

import re

import numpy as np

import matching
from causes import Explanation
from explanations import synthesised_cut

LEGACY_WRAP_M = 65536.0  # a signed 16-bit field of metres read unsigned
DOPPLER = ("VRADH", "WRADH")


def _file_sweep(difference, number=None):
    """The input's facts about the row's sweep (by elevation number), or None."""
    reference = difference.context.reference or {}
    if number is None:
        sweep = difference.context.ours_sweep or difference.context.theirs_sweep
        number = sweep["number"] if sweep else None
    return next((s for s in reference.get("radial_sweeps", []) if s["number"] == number), None)


def _legacy(difference):
    return (difference.context.reference or {}).get("legacy") is True


def _lowest_codes(name, codes, values, scale_offset):
    """Each value is its stored code's value on the file's scale, the code 0 or 1 (no value,
    range folded), or 2 for CCORH (below its threshold, as R1)."""
    allowed = (0, 1, 2) if name == "CCORH" else (0, 1)
    scale, offset = scale_offset
    expected = ((codes.astype(np.float64) - offset) / scale).astype(np.float32)
    return bool(np.all(np.isin(codes, allowed)) and np.array_equal(values, expected))


def _scale_of(difference, name):
    sweep = _file_sweep(difference)
    scales = (sweep or {}).get("scales", {}).get(name, [])
    return scales[0] if len(scales) == 1 else None


def _codes_0_1(difference):
    facts = difference.facts
    scale = _scale_of(difference, difference.field)
    return ("codes" in facts and scale is not None
            and _lowest_codes(difference.field, facts["codes"], facts["values"], scale))


def _geometry(difference, name):
    """The file's one gate geometry (first gate m, spacing m, count) of a moment in the row's
    sweep, or None where it has none or several."""
    found = ((_file_sweep(difference) or {}).get("geometry") or {}).get(name, [])
    return found[0] if len(found) == 1 else None


def _agrees_on(difference, name, axis):
    """With xradar's gates below axis's count put on axis, each is one of our cells and every
    matched cell agrees with ours: equal, both NaN, or ours NaN and xradar's code 0 or 1 (X1)."""
    c = difference.context
    mine, peer = c.rays
    width = int(axis[2])
    theirs = c.theirs_sweep["moments"][name][peer][:, :width]
    cells = matching.gate_of_cell(c.ours_sweep["range"], axis, theirs.shape[1])
    ours, codes = c.ours_sweep["moments"].get(name), c.theirs_sweep["moments"].get(name + "~code")
    scale = _scale_of(difference, name)
    if ours is None or codes is None or scale is None or np.unique(cells[cells >= 0]).size != theirs.shape[1]:
        return False
    ours, placed = ours[mine], matching.place_gates(theirs, cells)
    codes = matching.place_gates(codes[peer][:, :width], cells)
    rest = ~((ours == placed) | (np.isnan(ours) & np.isnan(placed)))
    return bool(np.all(np.isnan(ours[rest]))) and _lowest_codes(name, codes[rest], placed[rest], scale)


def _our_axis_is(difference, geometry):
    ours = difference.context.ours_sweep["range"].astype(np.float64)
    expected = geometry[0] + geometry[1] * np.arange(ours.size)
    return bool(np.all(np.abs(ours - expected) <= matching.RANGE_TOLERANCE_M))


def _doppler_axes(difference):
    axes = difference.context.theirs_sweep["notes"].get("axes", {})
    return [axes[n] for n in DOPPLER if n in axes]


def _wrapped_axis(difference):
    """xradar's Doppler axis starts at the file's signed first Doppler gate (negative) +
    65536 m; read signed, our axis and every gate agree (codes 0 and 1 aside, as X1)."""
    doppler = _geometry(difference, "VRADH")
    if not _legacy(difference) or doppler is None or doppler[0] >= 0 or difference.context.theirs_sweep is None:
        return False
    if not _doppler_axes(difference) or any(a[0] != doppler[0] + LEGACY_WRAP_M for a in _doppler_axes(difference)):
        return False
    if difference.field == "range":
        return _our_axis_is(difference, doppler)
    return _agrees_on(difference, difference.field, doppler)


def _reflectivity_axis_for_all(difference):
    """A legacy sweep carrying reflectivity and Doppler moments: every xradar axis is the
    reflectivity's first gate and spacing with the Doppler gate count. On the file's own
    geometries our axis and every gate agree (codes 0 and 1 aside), xradar's reflectivity
    past the file's gate count aside."""
    ref, doppler = _geometry(difference, "DBZH"), _geometry(difference, "VRADH")
    c = difference.context
    if not _legacy(difference) or ref is None or doppler is None or c.theirs_sweep is None:
        return False
    axes = c.theirs_sweep["notes"].get("axes", {})
    if not axes or any(a != [ref[0], ref[1], doppler[2]] for a in axes.values()):
        return False
    if difference.field == "range":
        return _our_axis_is(difference, doppler)
    return _agrees_on(difference, difference.field, ref if difference.field == "DBZH" else doppler)


def _dropped_incomplete(difference):
    """The sweep only in _vorlan, named by xradar's warning, and the file's last radial of it
    does not end the elevation."""
    if difference.facts.get("side") != "_vorlan":
        return False
    number = int(difference.where.split(" ", 1)[1])
    sweep = _file_sweep(difference, number)
    return (number in difference.context.theirs_info.get("dropped_sweeps", [])
            and sweep is not None and sweep["ends"] is False)


CONFLICT = re.compile(r"conflicting sizes for dimension 'azimuth': length (\d+) on 'azimuth' "
                      r"and length (\d+) on \{'azimuth': '(\w+)'")


def _mixed_sweep_lengths(difference):
    """xradar's two lengths are the radial counts of two of the file's sweeps, the second
    carrying the moment it names on every radial."""
    match = CONFLICT.search(difference.facts["theirs"] or "")
    if difference.facts["ours"] is not None or match is None:
        return False
    first, second, name = int(match.group(1)), int(match.group(2)), match.group(3)
    sweeps = (difference.context.reference or {}).get("radial_sweeps", [])
    return (first != second and any(s["radials"] == first for s in sweeps)
            and any(s["radials"] == second and s["moment_radials"].get(name) == second for s in sweeps))


def _no_volume_header(difference):
    refusal = difference.facts["theirs"] or ""
    return (difference.facts["ours"] is None and "No chunk contains a volume header" in refusal
            and (difference.context.reference or {}).get("volume_header") is False)


def _first_radial_elevation(difference):
    """A legacy sweep: xradar's angle is the file's first radial's elevation, _vorlan's the
    synthesised cut of its radials (as P5)."""
    sweep, c = _file_sweep(difference), difference.context
    return (_legacy(difference) and sweep is not None and c.ours_sweep is not None
            and float(difference.facts["theirs"][0]) == sweep["first_elevation"]
            and float(difference.facts["ours"][0]) == synthesised_cut(c.ours_sweep["elevation"]))


def _no_spectrum_width(difference):
    """A legacy sweep whose radials all carry spectrum width in the file; xradar's has
    velocity but no spectrum width."""
    sweep, c = _file_sweep(difference), difference.context
    return (_legacy(difference) and sweep is not None and c.theirs_sweep is not None
            and sweep["moment_radials"].get("WRADH") == sweep["radials"]
            and "VRADH" in c.theirs_sweep["moments"] and "WRADH" not in c.theirs_sweep["moments"])


EXPLANATIONS = (
    Explanation("X1", "peer", "xradar", "[A-Z]+", "theirs_only",
                "every such cell's stored code 0 or 1 (CCORH: or 2, as R1), its value that code on the file's "
                "scale and offset for the moment, exactly",
                _codes_0_1,
                "xradar masks no code: codes 0 (below threshold) and 1 (range folded) come out as the two lowest "
                "values of each moment's scale (DBZH -33 and -32.5, VRADH -64.5 and -64, ...); _vorlan and MetPy "
                "give NaN."),
    Explanation("X2", "peer", "xradar", "range|VRADH|WRADH", "(axis|beyond_axis|ours_only|theirs_only|unequal)",
                "legacy sweeps whose radials' signed first Doppler gate is one negative value f; xradar's Doppler "
                "axis starts at f + 65536 m, and with f every matched gate agrees (codes 0 and 1 as X1)",
                _wrapped_axis,
                "xradar reads the legacy radial's range to the first Doppler gate (a signed 16-bit field) "
                "unsigned: -375 m becomes 65,161 m, shifting the whole velocity and spectrum width axis."),
    Explanation("X3", "peer", "xradar", "range|DBZH|VRADH|WRADH", "(axis|beyond_axis|ours_only|theirs_only|unequal)",
                "legacy sweeps carrying reflectivity and Doppler moments; every xradar axis is the file's "
                "reflectivity first gate and spacing with the Doppler gate count, and on the file's own geometries "
                "every gate agrees (codes 0 and 1 as X1) except xradar's reflectivity past the file's gate count",
                _reflectivity_axis_for_all,
                "On legacy sweeps with both reflectivity and velocity xradar gives every moment "
                "one range axis, the reflectivity's (0 m by 1 km) with the Doppler gate count: velocity's 250 m "
                "gates are labelled 1 km apart, and reflectivity runs on past its own gates (336 of 920 in "
                "KLOT19950413_132143's sweep 5) with values the file does not give it."),
    Explanation("X4", "peer", "xradar", "sweeps", "sweeps",
                "the sweep only in _vorlan, named in xradar's warning of dropped incomplete sweeps, and its last "
                "radial in the file does not end the elevation",
                _dropped_incomplete,
                "xradar drops incomplete sweeps by default (incomplete_sweep='drop'): TDAL20191021021543V08's "
                "sweep 10 of 10 (240 radials) and example_nexrad_archive_msg31_compressed.ar2v's only sweep "
                "(120 radials); _vorlan keeps them, marked incomplete."),
    Explanation("X5", "peer", "xradar", "read", "read",
                "_vorlan reads it; xradar's two conflicting azimuth lengths are the radial counts of two of the "
                "file's sweeps, the second carrying the named moment on every radial",
                _mixed_sweep_lengths,
                "xradar refuses KTLX19990503_235621 (16 legacy sweeps of 362 to 367 radials), mixing two "
                "sweeps' radial counts in one sweep's dimensions."),
    Explanation("X6", "peer", "xradar", "read", "read", "_vorlan reads it; the input has no volume header",
                _no_volume_header,
                "xradar needs the volume header in the first chunk, which a lone intermediate chunk lacks; "
                "_vorlan and MetPy read its LDM record directly."),
    Explanation("X7", "peer", "xradar", "fixed angle", "values",
                "legacy volumes; xradar's angle = the file's first radial's elevation, _vorlan's = the "
                "synthesised cut of its radials",
                _first_radial_elevation,
                "For legacy (MSG_1) sweeps xradar takes the first radial's elevation as the fixed angle; "
                "without a coverage pattern _vorlan's is the synthesised cut (see P5)."),
    Explanation("X8", "peer", "xradar", "WRADH", "ours_moment",
                "legacy sweeps whose every radial carries spectrum width in the file; xradar's sweep has "
                "velocity but no spectrum width",
                _no_spectrum_width,
                "xradar reads no spectrum width from legacy (MSG_1) radials; _vorlan and MetPy do."),
)
