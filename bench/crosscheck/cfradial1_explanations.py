"""Why _vorlan and a peer differ on CfRadial1 files: the known causes (see explanations.py).

A row no entry matches stays unexplained.
"""

from explanations import Explanation

EXPLANATIONS = (
    Explanation("C1", "rule", None, r".", r"cells valued only in _vorlan, all at the variable's integer _FillValue",
                "_vorlan reports fill_value only when _FillValue is one 32-bit float; a packed moment's "
                "16-bit _FillValue (-32768 or -32767 in these files) stays a stored value, which the "
                "peers mask. Applying scale_factor and add_offset to it gives the value shown."),
    Explanation("X1", "peer", "xradar", r"^time$", r"max \|d\| 36505\b",
                "xradar decodes times through xarray, whose date parser reads the reference of "
                "'seconds since 2020-02-05 10:08:25 0:00' as midnight, 10:08:25 early; netCDF4 "
                "(cftime) and _vorlan read 10:08:25 UTC, and Py-ART keeps the stored offsets."),
    Explanation("P1", "peer", "pyart", r".", r"cells valued only in _vorlan \(values -2\.14748e\+09\)",
                "An int32 moment without _FillValue: netCDF4, under Py-ART, masks gates equal to "
                "netCDF's default int fill value (-2147483647); _vorlan and xradar keep them as stored."),
)
