"""Why _vorlan and a peer differ on the SIGMET files: the known causes, each with its bound.

Each entry is a rule of _vorlan ("rule") or a behaviour of the peer ("peer"), held to the
size and place of its cause (see causes); the header facts it names are Py-ART's reading
of the file's own headers (the comparison's reference dump).
"""

import numpy as np

from causes import RHI_MODE, Explanation, all_values, both, deltas, float32_ulps, within

# The float32 step between 256 and 512 degrees: a start/end mean taken in single precision
# through the 0..360 wrap is exact to this, a float64 circular mean rounds once.
ANGLE_MEAN_STEP = 2.0 ** -15


def _headers(difference):
    return difference.context.reference or {}


def _extended_headers(difference):
    return _headers(difference).get("extended_headers") is True


def _ray_times_whole_seconds_behind(difference):
    """Peer (extended headers' milliseconds) minus _vorlan (whole seconds after the sweep
    start) in [0, 1) for every ray."""
    d = deltas(difference)
    return _extended_headers(difference) and bool(np.all((d >= 0) & (d < 1)))


def _sweep_start_truncated(difference):
    """Without extended headers: every ray of the sweep moved by the same amount, less than
    a second, to a whole second."""
    d = deltas(difference)
    theirs = difference.facts["theirs"]
    return (not _extended_headers(difference) and np.ptp(d) <= 2e-6 and bool(np.all((d <= 0) & (d > -1)))
            and bool(np.all(theirs == np.floor(theirs))))


def _rhohv2_divisor(difference):
    """The peer's value is ours x 65536 / 65533 to within one float32 step of the peer's."""
    ours = difference.facts["ours"].astype(np.float64)
    theirs = difference.facts["theirs"].astype(np.float32)
    return bool(np.all(np.abs(theirs - ours * 65536.0 / 65533.0) <= np.spacing(np.abs(theirs))))


def _ground_height_altitude(difference):
    """Py-ART's altitude is the product header's ground height, _vorlan's the larger of the
    ingest header's radar altitude and ground plus tower height."""
    h = _headers(difference)
    if not h:
        return False
    ours = max(h["altitude_radar_cm"] / 100.0, h["height_site_m"] + h["height_radar_m"])
    return (float(difference.facts["theirs"][0]) == h["product_ground_height_m"]
            and float(difference.facts["ours"][0]) == ours)


def _rounded_gate_spacing(difference):
    """Py-ART's axis steps by round((last bin - first bin) / bins), _vorlan's by the task's step."""
    h = _headers(difference)
    if not h:
        return False
    ours, theirs = difference.facts["all_ours"], difference.facts["all_theirs"]
    first = h["first_bin_range_cm"] / 100.0
    step = round((h["last_bin_range_cm"] - h["first_bin_range_cm"]) / 100.0 / h["number_bins"])
    cells = np.arange(theirs.size)
    return (ours.size == theirs.size and bool(np.all(np.abs(theirs - (first + step * cells)) <= 1e-3))
            and bool(np.all(np.abs(ours - (first + h["step_output_cm"] / 100.0 * cells)) <= 1e-3)))


def _half_gate_out(difference):
    """Every entry moved out by exactly half of _vorlan's step, from a first bin at 0 m."""
    ours, theirs = difference.facts["all_ours"], difference.facts["all_theirs"]
    if ours.size < 2 or ours.size != theirs.size or ours[0] != 0:
        return False
    return bool(np.all(theirs - ours == (ours[1] - ours[0]) / 2))


def _rounded_to_tenth(difference):
    ours, theirs = difference.facts["ours"][0], difference.facts["theirs"][0]
    return theirs == round(float(ours), 1)


def _refused_after_three_records(difference):
    return difference.facts["ours"] is None and "Unexpected file end detected at record 3" in (
        difference.facts["theirs"] or "")


EXPLANATIONS = (
    RHI_MODE,
    Explanation("S2", "rule", None, "time", "values",
                "files with extended headers; peer minus _vorlan in [0, 1) s on every ray",
                _ray_times_whole_seconds_behind,
                "Ray times are the sweep start plus the whole-second time offset of the ray "
                "header; where the file records extended headers (XHDR, type 0) both peers take "
                "each ray's millisecond time from them."),
    Explanation("S3", "rule", None, "RHOHV|SQIH", "unequal",
                "peer = _vorlan x 65536 / 65533 within one float32 step, every cell",
                _rhohv2_divisor,
                "The 16-bit RHOHV2 and SQI2 are (x - 1) / 65536; both peers divide by 65533."),
    Explanation("S4", "rule", None, "VRADH|RHOHV|KDP", "unequal", "at most 4 float32 steps, every cell",
                lambda d: bool(np.all(float32_ulps(d) <= 4)),
                "Each conversion is evaluated in single precision in the order of its formula; "
                "the peers compute in float64 and round once, so some 8-bit velocities, "
                "correlations and KDP values differ by 1 to 4 units in the last place."),
    Explanation("S5", "rule", "pyart", "PHIDP", "ours_only", "every such cell exactly 180",
                all_values(180.0),
                "Raw 255 of the 8-bit PHIDP (the \"area not scanned\" code) is 180 degrees, as "
                "xradar gives it; Py-ART masks it. The peers disagree, so the code is kept."),
    Explanation("S6", "rule", "xradar", "DB_HCLASS", "theirs_only", "every such cell exactly 0",
                all_values(0.0),
                "Raw 0 is \"no data\" in every data type (NaN), as Py-ART masks it; xradar "
                "returns class 0 for it."),
    Explanation("S7", "rule", None, "DB_HCLASS2", "theirs_moment", "the 2-byte hydrometeor class only",
                lambda d: True,
                "The 2-byte hydrometeor class (IRIS type 56) is not among the 22 data types "
                "this module decodes; its rays are read and dropped."),
    Explanation("X1", "peer", "pyart", "azimuth|elevation", "values", f"|d| <= 2^-15 degree ({ANGLE_MEAN_STEP:.3g})",
                within(ANGLE_MEAN_STEP),
                "Py-ART averages the start and end angles as a float64 circular mean; _vorlan "
                "takes their single-precision mean across the wrap (as xradar does)."),
    Explanation("X2", "peer", "pyart", "time", "values",
                "files without extended headers; one shift per sweep in (-1, 0] s onto whole seconds",
                _sweep_start_truncated,
                "Without extended headers Py-ART truncates each sweep's start time to the "
                "whole second; _vorlan (as xradar) keeps its milliseconds."),
    Explanation("X3", "peer", "pyart", "site altitude", "values",
                "peer = product ground height, _vorlan = max(radar altitude, ground + tower height)",
                _ground_height_altitude,
                "Py-ART's altitude is the product header's ground height; _vorlan's the larger "
                "of the ingest header's radar altitude and ground plus tower height."),
    Explanation("X4", "peer", "pyart", "range", "values",
                "peer steps by round((last bin - first bin) / bins), _vorlan by the task's output step",
                _rounded_gate_spacing,
                "Py-ART derives the gate spacing as round((last bin - first bin) / bins) "
                "(62 m for the two small Py-ART test files, whose task step is 60 m and 75 m); "
                "_vorlan and xradar use the task's step between output bins."),
    Explanation("X5", "peer", "xradar", "range", "values", "exactly half a gate outward, first bin at 0 m",
                _half_gate_out,
                "Where the task's first bin lies at 0 m xradar moves the whole axis out by half "
                "a step; _vorlan and Py-ART start at the first bin's range."),
    Explanation("X6", "peer", "xradar", "fixed angle", "values", "peer = _vorlan rounded to 0.1 degree",
                both(within(0.05), _rounded_to_tenth),
                "xradar rounds the fixed angle to 0.1 degree; _vorlan keeps the binary angle "
                "of the data header (0.4998779296875 for 0.5)."),
    Explanation("X7", "peer", "xradar", "read", "read",
                "_vorlan reads the file; xradar stops at the end of its third record",
                _refused_after_three_records,
                "xradar refuses the two three-record Py-ART test files; _vorlan and Py-ART "
                "read their sweep of 20 rays."),
)
