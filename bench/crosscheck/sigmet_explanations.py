"""Why _vorlan and a peer differ on the SIGMET files: the known causes, as in explanations.

Each entry is a rule of _vorlan ("rule") or a behaviour of the peer ("peer"); compare
reports any row that none matches as unexplained. The patterns hold the size of each
difference where it is known, so a larger one of the same kind stays unexplained.
"""

from explanations import Explanation

EXPLANATIONS = (
    Explanation("S1", "rule", None, r"^elevation$", r"max \|d\| (0\.00\d+|\d\.\d+e-0\d)\);",
                "A ray's elevation is its start elevation (ray-header word 1, no wrap to "
                "negative angles); Py-ART and xradar average the start and end elevations."),
    Explanation("S2", "rule", None, r"^time$", r"max \|d\| 0\.\d+\);.*vs peer np\.float64\(\d+\.\d{3}\)$",
                "Ray times are the sweep start plus the whole-second time offset of the ray "
                "header; where the file records extended headers (XHDR, type 0) both peers take "
                "each ray's millisecond time from them, so they differ by less than a second."),
    Explanation("S3", "rule", None, r"^(RHOHV|SQIH)$", r"unequal \(max \d+ ulp, max \|d\| 4\.5\d+e-05;",
                "The 16-bit RHOHV2 and SQI2 are (x - 1) / 65536; both peers divide by 65533, "
                "so their values are up to 4.6e-5 larger."),
    Explanation("S4", "rule", None, r"^(VRADH|RHOHV|KDP)$", r"common cells unequal \(max [1-4] ulp,",
                "Each conversion is evaluated in single precision in the order of its formula; "
                "the peers compute in float64 and round once, so some 8-bit velocities, "
                "correlations and KDP values differ by 1 to 4 units in the last place."),
    Explanation("S5", "rule", "pyart", r"^PHIDP$", r"cells valued only in _vorlan .*np\.float32\(180\.0\)\)$",
                "Raw 255 of the 8-bit PHIDP (the \"area not scanned\" code) is 180 degrees, as "
                "xradar gives it; Py-ART masks it. The peers disagree, so the code is kept."),
    Explanation("S6", "rule", "xradar", r"^DB_HCLASS$", r"cells valued only in the peer \(values 0;",
                "Raw 0 is \"no data\" in every data type (NaN), as Py-ART masks it; xradar "
                "returns class 0 for it."),
    Explanation("S7", "rule", None, r"^DB_HCLASS2$", r"^only the peer has this moment$",
                "The 2-byte hydrometeor class (IRIS type 56) is not among the 22 data types "
                "this module decodes; its rays are read and dropped."),
    Explanation("S8", "rule", None, r"^read$", r"^_vorlan: RuntimeError: Failed to read Sigmet file: "
                r"Invalid file format: .*; peer: (?!read it)",
                "An IRIS product file (and its gzip wrapping) is not a RAW file: _vorlan names "
                "the structure identifier it found; both peers fail on it too, with errors of "
                "their own."),
    Explanation("X1", "peer", "pyart", r"^azimuth$", r"max \|d\| [0-9.]+e-05\);",
                "Py-ART averages the start and end azimuths as a float64 circular mean; _vorlan "
                "takes their single-precision mean across north (as xradar does): they differ "
                "by at most 3.1e-5 degrees."),
    Explanation("X2", "peer", "pyart", r"^time$", r"max \|d\| 0\.\d+\);.*vs peer np\.float64\(\d+\.0\)$",
                "Without extended headers Py-ART truncates each sweep's start time to the "
                "whole second; _vorlan (as xradar) keeps its milliseconds."),
    Explanation("X3", "peer", "pyart", r"^site", r"^1 of 3 differ .*first at ray 2:",
                "Py-ART's altitude is the product header's ground height; _vorlan's the larger "
                "of the ingest header's radar altitude and ground plus tower height."),
    Explanation("X4", "peer", "pyart", r"^range vector$", r"first at ray 1:",
                "Py-ART derives the gate spacing as round((last bin - first bin) / bins) "
                "(62 m for the two small Py-ART test files, whose task step is 60 m and 75 m); "
                "_vorlan and xradar use the task's step between output bins."),
    Explanation("X5", "peer", "xradar", r"^range vector$", r"first at ray 0: _vorlan np\.float32\(0\.0\)",
                "Where the task's first bin lies at 0 m xradar moves the whole axis out by half "
                "a step (150 m); _vorlan and Py-ART start at the first bin's range."),
    Explanation("X6", "peer", "xradar", r"^fixed angle$", r"vs peer -?\d+\.\d$",
                "xradar rounds the fixed angle to 0.1 degree; _vorlan keeps the binary angle "
                "of the data header (0.4998779296875 for 0.5)."),
    Explanation("X7", "peer", "xradar", r"^read$", r"peer: EOFError: Unexpected file end",
                "xradar refuses the two three-record Py-ART test files; _vorlan and Py-ART "
                "read their sweep of 20 rays."),
)
