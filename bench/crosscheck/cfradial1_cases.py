"""The CfRadial1 inputs of the cross-check: every netCDF file in the test data's cfradial1 folder.

Plain standard library, like cases.py, whose Case and test-data lookup it shares.
"""

import cases


def all_cases():
    """Every .nc file of cfradial1/, the one that is not CfRadial1 included, in name order."""
    folder = cases.testdata_dir() / "cfradial1"
    return [cases.Case(f"cfradial1/{path.name}", path, "file") for path in sorted(folder.glob("*.nc"))]
