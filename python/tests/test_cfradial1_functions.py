"""read_cfradial1 and scan_cfradial1 on recorded CfRadial1 files: results and error texts."""

import subprocess
import sys
import textwrap

import numpy as np

from binding_helpers import assert_same_metadata, needs, raised

RHI = "cfradial1/cfrad.20211011_201733.023_to_20211011_201745.299_DOW8_RHI.nc"
COVERAGE_VARIABLES = "cfradial1/example_cfradial_ppi.nc"
RAGGED = "cfradial1/cfrad.20181010_123019.981_to_20181010_123023.958_N42RF-TM_AIR.nc"
NOT_CFRADIAL = "cfradial1/edge_netcdf.nc"
ONLY_TIME_VARIABLE = "cfradial1/sgpxsaprcfrvptI4.a1.20200205.100827.nc"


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
        ("scan_cfradial1", NOT_CFRADIAL, "Failed to scan file: Missing required variable: latitude"),
        ("read_cfradial1", NOT_CFRADIAL, "Failed to read file: Missing required variable: latitude"),
    ]
    for function, relative, message in cases:
        error = raised(lambda: needs(function)(str(datafile(relative))))
        assert type(error) is RuntimeError
        assert str(error) == message


def test_missing_file_is_a_netcdf_error():
    error = raised(lambda: needs("read_cfradial1")("/nonexistent/volume.nc"))
    assert type(error) is RuntimeError
    assert str(error).startswith("Failed to read file: NetCDF error: ")


def test_packing_attributes_turn_stored_values_physical(datafile):
    sweep = needs("read_cfradial1")(str(datafile(RHI))).get_sweep(0)
    moment = sweep.get_moment("DBZHC")
    # The packed shorts' own 16-bit _FillValue.
    assert moment.fill_value == -32768.0
    assert moment.scale_factor == float(np.float32(0.01)) and moment.add_offset == 0.0
    assert repr(moment) == ("MomentData(name='DBZHC', units='dBZ', shape=(160, 1984), fill_value=-32768, "
                            "scale_factor=0.01, add_offset=0, owned)")
    stored = moment.data()
    assert (moment.fill_value, moment.scale_factor, moment.add_offset) == (-32768.0, float(np.float32(0.01)), 0.0)
    physical = np.where(stored == moment.fill_value, np.nan, stored * moment.scale_factor + moment.add_offset)
    assert 0 < np.isnan(physical).mean() < 1
    assert -60 < np.nanmin(physical) and np.nanmax(physical) < 80  # dBZ, no longer shorts
    assert "physical = stored x scale_factor + add_offset; gates equal to fill_value have no value" in \
        type(moment).data.__doc__

    unpacked = needs("read_cfradial1")(str(datafile(COVERAGE_VARIABLES))).get_sweep(0).get_moment(
        "reflectivity_horizontal")
    assert (unpacked.fill_value, unpacked.scale_factor, unpacked.add_offset) == (-9999.0, None, None)


def test_ray_times_are_placed_by_the_time_units(datafile):
    # The coverage starts two seconds after the time variable's reference here.
    volume = needs("read_cfradial1")(str(datafile(ONLY_TIME_VARIABLE)))
    metadata = volume.metadata
    assert metadata.attributes == {"time_units": "seconds since 2020-02-05 10:08:25 0:00"}
    assert metadata.time_coverage_start == "2020-02-05T10:08:27Z"
    assert 2 < volume.get_sweep(0).time[0] < 3


def test_coverage_variables_and_ragged_moments_read(datafile):
    metadata = needs("scan_cfradial1")(str(datafile(COVERAGE_VARIABLES)))
    assert str(metadata.time_coverage_start).startswith("2011-05-20")
    moment = needs("read_cfradial1")(str(datafile(RAGGED))).get_sweep(0).get_moment("DBZ")
    data = moment.data()
    assert data.shape == (360, 627)
    # Ray 0 holds 490 gates; the rest of its row has no value.
    assert not np.isnan(data[0, :490]).any() and np.isnan(data[0, 490:]).all()


def test_reads_on_several_threads_print_nothing(datafile):
    paths = [str(datafile(RHI)), str(datafile(RAGGED)), str(datafile(COVERAGE_VARIABLES))]
    script = textwrap.dedent(f"""
        import threading, _vorlan
        paths = {paths!r}
        _vorlan.read_cfradial1(paths[0])
        failures = []
        def work(path):
            _vorlan.read_cfradial1(path)
            try:
                _vorlan.read_cfradial1(path + ".absent.nc")
            except RuntimeError as error:
                failures.append(str(error))
        threads = [threading.Thread(target=work, args=(p,)) for p in paths * 2]
        for t in threads: t.start()
        for t in threads: t.join()
        assert len(failures) == 6, failures
        assert all(f.startswith("Failed to read file: NetCDF error: ") for f in failures), failures
        print("ok")
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr[-2000:]
    assert done.stdout == "ok\n"
    assert done.stderr == ""
