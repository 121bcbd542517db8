"""read_cfradial1 and scan_cfradial1 on recorded CfRadial1 files: results and error texts."""

import subprocess
import sys

import numpy as np
import pytest

from binding_helpers import assert_same_metadata, needs, raised

RHI = "cfradial1/cfrad.20211011_201733.023_to_20211011_201745.299_DOW8_RHI.nc"
NO_COVERAGE = "cfradial1/example_cfradial_ppi.nc"
NOT_CFRADIAL = "cfradial1/edge_netcdf.nc"


def test_read_gives_stored_values_and_scan_the_same_metadata(datafile):
    path = str(datafile(RHI))
    volume = needs("read_cfradial1")(path)
    scanned = needs("scan_cfradial1")(path)
    assert_same_metadata(scanned, volume.metadata)
    assert volume.metadata.instrument_name == "DOW8"
    assert volume.num_sweeps == 1
    sweep = volume.get_sweep(0)
    assert sweep.sweep_mode == "elevation_surveillance"
    assert sweep.time.dtype == np.float64 and sweep.time.shape == (160,)
    moment = sweep.get_moment("DBZHC")
    data = moment.data()
    assert data.dtype == np.float32 and data.shape == (160, 1984)
    # Packed shorts come back unscaled: whole numbers in the short range.
    assert np.all(data == np.round(data))
    assert data.min() >= -32768 and data.max() <= 32767


def test_errors_carry_the_function_prefix(datafile):
    cases = [
        ("scan_cfradial1", NO_COVERAGE, "Failed to scan file: Missing required attribute: time_coverage_start"),
        ("read_cfradial1", NO_COVERAGE, "Failed to read file: Missing required attribute: time_coverage_start"),
        ("scan_cfradial1", NOT_CFRADIAL, "Failed to scan file: Missing required variable: latitude"),
    ]
    for function, relative, message in cases:
        error = raised(lambda: needs(function)(str(datafile(relative))))
        assert type(error) is RuntimeError
        assert str(error) == message


def test_missing_file_is_a_netcdf_error():
    error = raised(lambda: needs("read_cfradial1")("/nonexistent/volume.nc"))
    assert type(error) is RuntimeError
    assert str(error).startswith("Failed to read file: NetCDF error: ")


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


def test_a_classic_header_with_huge_counts_is_refused_before_the_library_allocates(testdata):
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
