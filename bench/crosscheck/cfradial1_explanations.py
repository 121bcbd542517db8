"""Why _vorlan and a peer differ on CfRadial1 files: the known causes, each with its bound.

As explanations (see causes); the facts a bound rests on are netCDF4's reading of the file
(stored types, fill attributes, scaling, time units), the comparison's reference dump.
"""

import re

import numpy as np

from causes import RHI_MODE, Explanation

# Every sweep-mode name of the CfRadial convention and the short forms in use: a text that
# is none of these names no mode at all.
MODE_NAMES = {"azimuth_surveillance", "elevation_surveillance", "sector", "coplane", "rhi", "vertical_pointing",
              "idle", "manual_ppi", "manual_rhi", "sunscan", "pointing", "calibration", "ppi", "sur", "sec",
              "pnt", "cal", "vert"}
NETCDF_INT_FILL = -2147483647
# A reference time whose zone is written " 0:00", which xarray's parser reads as midnight.
ZONE_ZERO_REFERENCE = re.compile(r"since \d{4}-\d\d-\d\d[ T](\d\d):(\d\d):(\d\d) 0:00$")
# _vorlan's refusal of a sweep whose end index lies past the time variable.
END_PAST_TIME = re.compile(r"sweep (\d+) ends at ray (\d+), past the (\d+) rays of time$")


def _variable(difference):
    return ((difference.context.reference or {}).get("variables") or {}).get(difference.field)


def _default_int_fill(difference):
    """An int32 moment without _FillValue: every such cell holds netCDF's default int fill,
    after the variable's scaling."""
    stored = _variable(difference)
    if not stored or stored["dtype"] not in ("<i4", ">i4") or stored["has_fill"]:
        return False
    fill = np.float32(NETCDF_INT_FILL) * np.float32(stored["scale_factor"]) + np.float32(stored["add_offset"])
    return bool(np.all(difference.facts["values"] == fill))


def _reference_read_as_midnight(difference):
    """The time units' reference carries a " 0:00" zone; every ray is early by exactly its time of day."""
    match = ZONE_ZERO_REFERENCE.search((difference.context.reference or {}).get("time_units") or "")
    if not match:
        return False
    hours, minutes, seconds = (int(part) for part in match.groups())
    d = difference.facts["theirs"] - difference.facts["ours"]
    return bool(np.all(np.abs(d + hours * 3600 + minutes * 60 + seconds) <= 1e-6))


def _ends_past_time(difference):
    """_vorlan refused sweep i for ending past the rays of time, and the file, as netCDF4 reads it, holds
    exactly that: sweep_end_ray_index[i] the ray named, time that many rays, every sweep before i inside them."""
    match = END_PAST_TIME.search(difference.facts["ours"] or "")
    facts = difference.context.reference or {}
    ends, rays = facts.get("sweep_end_ray_index"), facts.get("time_rays")
    if not match or difference.facts["theirs"] or ends is None or rays is None:
        return False
    sweep, end, count = (int(part) for part in match.groups())
    return (count == rays and sweep < len(ends) and ends[sweep] == end and end >= rays
            and all(earlier < rays for earlier in ends[:sweep]))


def _row_names_no_mode(difference):
    rows = (difference.context.reference or {}).get("sweep_mode_rows")
    sweep = difference.context.ours_sweep
    if difference.facts["ours"] != "azimuth_surveillance" or not rows or sweep is None:
        return False
    text = rows[sweep["number"]].split("\0", 1)[0].rstrip(" ")
    return text.lower() not in MODE_NAMES


EXPLANATIONS = (
    RHI_MODE,
    Explanation("C1", "rule", None, "sweep mode", "text",
                "_vorlan azimuth_surveillance where the stored row, read to its first NUL, names no CfRadial mode",
                _row_names_no_mode,
                "A sweep_mode row whose text (up to its first NUL byte, trailing blanks dropped) "
                "names no mode gives code 0 (azimuth_surveillance); the peers keep or drop the "
                "NUL bytes and return the rest (in sgpxsapr the rows hold \"vertical_pointing\" "
                "shifted across the fixed-width rows, after leading NULs or cut off)."),
    Explanation("C2", "rule", None, "read", "read",
                "_vorlan refuses sweep i as ending at ray E past the N rays of time, where the file's "
                "sweep_end_ray_index[i] is E, time holds N rays and every earlier sweep ends inside them",
                _ends_past_time,
                "A sweep whose sweep_end_ray_index lies past the rays of time is refused, and with it "
                "the file; Py-ART and xradar slice the ray variables with it and read the rays there are "
                "(two public 40-ray examples, a PPI and an RHI, end their one sweep at ray 399 and 712)."),
    Explanation("X1", "peer", "xradar", "time", "values",
                "units with a ' 0:00' zone; every ray early by exactly the reference's time of day",
                _reference_read_as_midnight,
                "xradar decodes times through xarray, whose date parser reads the reference of "
                "'seconds since 2020-02-05 10:08:25 0:00' as midnight, 10:08:25 early; netCDF4 "
                "(cftime) and _vorlan read 10:08:25 UTC, and Py-ART keeps the stored offsets."),
    Explanation("P1", "peer", "pyart", ".*", "ours_only",
                "int32 moments without _FillValue; every such cell at netCDF's default int fill",
                _default_int_fill,
                "An int32 moment without _FillValue: netCDF4, under Py-ART, masks gates equal to "
                "netCDF's default int fill value (-2147483647); _vorlan and xradar keep them as stored."),
)
