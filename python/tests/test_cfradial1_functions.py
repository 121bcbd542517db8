"""read_cfradial1 and scan_cfradial1 on recorded CfRadial1 files: results and error texts."""

import numpy as np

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
