"""A classic netCDF header whose counts the file cannot hold is refused before the netCDF library allocates."""

import subprocess
import sys

import pytest

HUGE_COUNTS_SCRIPT = """
import resource, sys
import _vorlan
for function in (_vorlan.scan_cfradial1, _vorlan.read_cfradial1):
    try:
        function(sys.argv[1])
    except RuntimeError as error:
        print(error)
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024)
"""


def test_huge_header_counts_fail_at_once_with_little_memory(testdata):
    path = testdata.parent / "bad-input" / "cfradial1-classic-header-oom.nc"
    if not path.exists():
        pytest.skip(f"missing: {path}")
    # A child process, so that its peak memory is this read's alone.
    result = subprocess.run([sys.executable, "-c", HUGE_COUNTS_SCRIPT, str(path)], capture_output=True, text=True,
                            timeout=120, check=True)
    scan_error, read_error, peak_mib = result.stdout.splitlines()
    reason = ("NetCDF error: classic netCDF header: number of values of global attribute 1 (1953066341) at byte 172 "
              "is more than the 1110 bytes left in the file can hold")
    assert scan_error == "Failed to scan file: " + reason
    assert read_error == "Failed to read file: " + reason
    assert int(peak_mib) < 512
