"""The eight classes on real volumes: getters, take-once slots, borrows, reprs, arrays handed to NumPy."""

import gc
import math
import re

import numpy as np
import pytest

import _vorlan
from binding_helpers import HEADER_ONLY, LEGACY, MODERN, needs, raised, run_in_threads


@pytest.fixture
def volume(datafile):
    return needs("read_nexrad")(str(datafile(MODERN)))


@pytest.fixture
def sweep(volume):
    return volume.get_sweep(0)



class ReadsBack:
    """An index whose conversion runs `action` while the object is exclusively borrowed."""

    def __init__(self, action, value=0):
        self.action, self.value = action, value

    def __index__(self):
        self.action()
        return self.value


# VolumeData

def test_volume_slots_are_taken_once(volume):
    count = volume.num_sweeps
    assert count == 11
    assert repr(volume) == f"VolumeData(instrument='KLBB', sweeps={count}, consumed=0)"
    error = raised(lambda: volume.get_sweep(count))
    assert type(error) is RuntimeError and str(error) == f"Invalid sweep index: {count}"
    first = volume.get_sweep(index=0)
    assert type(first) is _vorlan.SweepData
    error = raised(lambda: volume.get_sweep(0))
    assert type(error) is RuntimeError and str(error) == "Sweep 0 has already been consumed"
    assert type(volume.get_sweep(np.int64(1))) is _vorlan.SweepData
    assert repr(volume) == f"VolumeData(instrument='KLBB', sweeps={count}, consumed=2)"
    for index in range(2, count):
        volume.get_sweep(index)
    assert repr(volume) == f"VolumeData(instrument='KLBB', sweeps={count}, consumed={count})"
    assert volume.num_sweeps == count
    assert volume.metadata.num_sweeps == count


def test_a_volume_without_sweeps(datafile):
    volume = needs("read_nexrad")(str(datafile(HEADER_ONLY)))
    assert volume.num_sweeps == 0
    assert repr(volume).endswith("sweeps=0, consumed=0)")
    error = raised(lambda: volume.get_sweep(0))
    assert type(error) is RuntimeError and str(error) == "Invalid sweep index: 0"
    assert volume.metadata.sweep_group_names == [] and volume.metadata.sweep_fixed_angles == []


@pytest.mark.parametrize(
    "index, error_type",
    [(-1, OverflowError), ("0", TypeError), (0.0, TypeError), (2**64, OverflowError)],
)
def test_sweep_index_conversion_errors_carry_the_note(volume, index, error_type):
    error = raised(lambda: volume.get_sweep(index))
    assert type(error) is error_type
    assert error.__notes__ == ["while processing 'index'"]
    assert repr(volume).endswith("consumed=0)")


@pytest.mark.parametrize(
    "args, kwargs, message",
    [
        ((), {}, "VolumeData.get_sweep() missing required argument 'index' (pos 1)"),
        ((0, 1), {}, "VolumeData.get_sweep() takes at most 1 argument (2 given)"),
        ((), {"idx": 0}, "VolumeData.get_sweep() missing required argument 'index' (pos 1)"),
    ],
)
def test_get_sweep_argument_errors(volume, args, kwargs, message):
    error = raised(lambda: volume.get_sweep(*args, **kwargs))
    assert type(error) is TypeError and str(error) == message


def test_method_signatures():
    assert _vorlan.VolumeData.get_sweep.__text_signature__ == "($self, index)"
    assert _vorlan.SweepData.get_moment.__text_signature__ == "($self, name)"
    assert _vorlan.SweepData.moment_names.__text_signature__ == "($self)"
    assert _vorlan.MomentData.data.__text_signature__ == "($self)"


def test_volume_metadata_is_a_new_copy_each_time(volume):
    first, second = volume.metadata, volume.metadata
    assert first is not second
    assert first.nexrad_attrs == second.nexrad_attrs
    assert first.sweep_fixed_angles == second.sweep_fixed_angles
    assert volume.incomplete_sweeps == first.incomplete_sweeps == []


def test_volume_attributes_are_read_only_and_objects_hashable(volume):
    with pytest.raises(AttributeError):
        volume.num_sweeps = 3
    assert isinstance(hash(volume), int)
    assert not hasattr(volume, "__dict__")
    with pytest.raises(TypeError):
        import weakref
        weakref.ref(volume)


def test_exclusive_borrow_conflicts(volume):
    # A getter, repr or a second take while get_sweep holds the exclusive borrow.
    for action, message in [
        (lambda: volume.num_sweeps, "Already mutably borrowed"),
        (lambda: repr(volume), "Already mutably borrowed"),
        (lambda: volume.get_sweep(1), "Already borrowed"),
    ]:
        error = raised(lambda: volume.get_sweep(ReadsBack(action)))
        assert type(error) is RuntimeError and str(error) == message
        assert error.__notes__ == ["while processing 'index'"]
    # Argument matching comes before the borrow.
    seen = []

    def missing_argument():
        seen.append(raised(lambda: volume.get_sweep()))

    assert type(volume.get_sweep(ReadsBack(missing_argument))) is _vorlan.SweepData
    assert type(seen[0]) is TypeError and "missing required argument 'index'" in str(seen[0])
    # Every borrow was released again.
    assert volume.num_sweeps == 11
    assert repr(volume).endswith("consumed=1)")


def test_sweep_borrow_conflicts(sweep):
    name = sweep.moment_names()[0]

    class ReadsBackName(str):
        pass

    # get_moment converts with the text converter: no Python code runs, so
    # borrow conflicts show through get_sweep only; the borrow is released on
    # a failed conversion.
    error = raised(lambda: sweep.get_moment(3))
    assert type(error) is TypeError and str(error) == "'int' object is not an instance of 'str'"
    assert error.__notes__ == ["while processing 'name'"]
    assert type(sweep.get_moment(ReadsBackName(name))) is _vorlan.MomentData


# SweepData

def test_sweep_getters(sweep):
    assert isinstance(sweep.sweep_number, int)
    assert sweep.is_complete is True
    assert sweep.fixed_angle == pytest.approx(0.5, abs=0.05)
    assert sweep.sweep_mode == "azimuth_surveillance"
    assert sweep.prt_mode == "not_set" and sweep.follow_mode == "not_set"
    rays, gates = sweep.num_rays, sweep.num_gates
    assert rays == 720
    for name, dtype, length in [("azimuth", np.float32, rays), ("elevation", np.float32, rays),
                                ("range", np.float32, gates), ("time", np.float64, rays)]:
        array = getattr(sweep, name)
        assert array.dtype == dtype and array.shape == (length,)
        assert array.flags.c_contiguous and array.flags.writeable and array.flags.owndata
        array[:] = -1
        assert not np.any(getattr(sweep, name) == -1)
    assert np.all(np.diff(sweep.azimuth) >= 0)
    assert type(sweep.nexrad_attrs) is _vorlan.NexradSweepAttrs
    assert sweep.sigmet_attrs is None
    angle = f"{sweep.fixed_angle:.2f}"
    names = sweep.moment_names()
    assert repr(sweep) == f"SweepData(sweep={sweep.sweep_number}, angle={angle}\u00b0, rays={rays}, gates={gates}, moments={len(names)})"


def test_moments_are_taken_once(sweep):
    names = sweep.moment_names()
    assert names == sorted(names, key=str.encode)
    assert "DBZH" in names
    assert sweep.moment_names() is not names
    assert sweep.get_moment("dbzh") is None
    assert sweep.get_moment("nope") is None
    moment = sweep.get_moment(name="DBZH")
    assert type(moment) is _vorlan.MomentData
    assert sweep.get_moment("DBZH") is None
    assert sweep.moment_names() == names
    assert repr(sweep).endswith(f"moments={len(names)})")


# MomentData

def test_moment_data_moves_into_numpy_once(sweep):
    moment = sweep.get_moment("DBZH")
    assert moment.name == "DBZH"
    assert moment.units == "dBZ"
    assert isinstance(moment.standard_name, str) and isinstance(moment.long_name, str)
    rays, gates = moment.shape
    assert (rays, gates) == (sweep.num_rays, sweep.num_gates)
    packing = "fill_value=NaN, scale_factor=1, add_offset=0"
    assert repr(moment) == f"MomentData(name='DBZH', units='dBZ', shape=({rays}, {gates}), {packing}, owned)"
    assert np.isnan(moment.fill_value) and (moment.scale_factor, moment.add_offset) == (1.0, 0.0)
    array = moment.data()
    assert array.shape == (rays, gates) and array.dtype == np.float32
    assert array.dtype.byteorder == "="
    assert array.flags.c_contiguous and array.flags.writeable and not array.flags.owndata
    assert array.strides == (4 * gates, 4)
    assert type(array.base).__name__ == "PyBufferHolder"
    assert np.isnan(array).any() and np.isfinite(array).any()
    error = raised(moment.data)
    assert type(error) is RuntimeError and str(error) == "MomentData.data() has already been consumed"
    assert moment.shape == (rays, gates) and moment.name == "DBZH" and moment.units == "dBZ"
    assert repr(moment) == f"MomentData(name='DBZH', units='dBZ', shape=({rays}, {gates}), {packing}, consumed)"


def test_arrays_outlive_their_objects(datafile):
    volume = needs("read_nexrad")(str(datafile(MODERN)))
    sweep = volume.get_sweep(0)
    moment = sweep.get_moment("DBZH")
    array = moment.data()
    expected = array.copy()
    view = array[10:20, ::2]
    del volume, sweep, moment
    gc.collect()
    np.testing.assert_array_equal(array, expected)
    array[0, 0] = 123.5
    assert array[0, 0] == 123.5
    del array
    gc.collect()
    np.testing.assert_array_equal(view, expected[10:20, ::2])


def test_untaken_contents_are_released_with_their_objects(datafile):
    # Dropping objects whose slots are still full must free everything once.
    for _ in range(3):
        volume = needs("read_nexrad")(str(datafile(MODERN)))
        sweep = volume.get_sweep(0)
        moment = sweep.get_moment("DBZH")
        del volume, sweep, moment
        gc.collect()


# VolumeMetadata and the attribute classes

ISO_SECONDS = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")


def test_volume_metadata_getters(volume):
    metadata = volume.metadata
    assert metadata.instrument_name == "KLBB"
    assert metadata.latitude == pytest.approx(33.654, abs=0.01)
    assert metadata.longitude == pytest.approx(-101.814, abs=0.01)
    assert isinstance(metadata.altitude, float)
    assert len(metadata.sweep_fixed_angles) == metadata.num_sweeps == 11
    assert all(type(angle) is float for angle in metadata.sweep_fixed_angles)
    assert metadata.sweep_group_names == [f"sweep_{i}" for i in range(11)]
    assert metadata.incomplete_sweeps == []
    assert isinstance(metadata.institution, str)
    assert metadata.volume_number == 0
    assert ISO_SECONDS.match(metadata.time_coverage_start)
    assert metadata.time_coverage_start.startswith("2016-06-01T15:0")
    assert metadata.time_coverage_start <= metadata.time_coverage_end
    assert metadata.platform_type == "fixed"
    assert metadata.sigmet_attrs is None
    attributes = metadata.attributes
    assert isinstance(attributes, dict) and attributes
    assert all(isinstance(k, str) and isinstance(v, str) for k, v in attributes.items())
    key = next(iter(attributes))
    del attributes[key]
    assert key in metadata.attributes
    assert repr(metadata) == (
        f"VolumeMetadata(instrument='KLBB', lat={metadata.latitude:.4f}, lon={metadata.longitude:.4f}, "
        f"alt={metadata.altitude:.1f}, sweeps=11)"
    )


def test_volume_without_site_block_shows_nan(datafile):
    metadata = needs("scan_nexrad")(str(datafile(LEGACY)))
    for value in (metadata.latitude, metadata.longitude, metadata.altitude):
        assert math.isnan(value)
    assert re.fullmatch(r"VolumeMetadata\(instrument='[^']*', lat=NaN, lon=NaN, alt=NaN, sweeps=\d+\)", repr(metadata))


def test_nexrad_attribute_classes(volume):
    attrs = volume.metadata.nexrad_attrs
    other = volume.metadata.nexrad_attrs
    assert type(attrs) is _vorlan.NexradVolumeAttrs and attrs is not other
    assert attrs == other and not (attrs != other)
    with pytest.raises(TypeError):
        hash(attrs)
    with pytest.raises(TypeError):
        attrs < other
    for foreign in [attrs.sweep_attrs[0], 3, None]:
        assert not (attrs == foreign)
        assert attrs != foreign
    assert isinstance(attrs.dynamic_scan_type, str)
    assert type(attrs.mpda_vcp) is bool
    assert type(attrs.number_elevation_cuts) is int
    assert type(attrs.doppler_velocity_resolution) is float
    assert attrs.actual_elevation_cuts == volume.num_sweeps
    sweep_attrs = attrs.sweep_attrs
    ranges = attrs.sweep_time_ranges
    assert len(sweep_attrs) == len(ranges) == volume.num_sweeps
    assert all(type(s) is _vorlan.NexradSweepAttrs for s in sweep_attrs)
    assert sweep_attrs == attrs.sweep_attrs
    assert all(s is not t for s, t in zip(sweep_attrs, attrs.sweep_attrs))
    for entry in ranges:
        assert entry is None or (type(entry) is tuple and len(entry) == 2 and entry[0] <= entry[1])
    first = sweep_attrs[0]
    with pytest.raises(TypeError):
        hash(first)
    assert first == volume.get_sweep(0).nexrad_attrs
    for name in ["waveform_type", "channel_config"]:
        assert isinstance(getattr(first, name), str)
    for name in ["super_resolution", "sails_sequence_number", "mrle_sequence_number"]:
        assert type(getattr(first, name)) is int
    for name in ["sails_cut", "mrle_cut", "mpda_cut", "base_tilt_cut"]:
        assert type(getattr(first, name)) is bool
    with pytest.raises(AttributeError):
        first.sails_cut = True


def test_sweep_attrs_differing_in_one_field_are_unequal(volume):
    sweep_attrs = volume.metadata.nexrad_attrs.sweep_attrs
    fields = [name for name in dir(sweep_attrs[0]) if not name.startswith("_")]
    for a in sweep_attrs:
        for b in sweep_attrs:
            same = all(getattr(a, f) == getattr(b, f) for f in fields)
            assert (a == b) == same and (a != b) == (not same)


# Threads

def test_reading_from_several_threads_at_once(datafile):
    path = str(datafile(MODERN))
    reference = needs("read_nexrad")(path).get_sweep(0).get_moment("DBZH").data()
    results, errors = [], []

    def work(_slot):
        try:
            for _ in range(2):
                volume = _vorlan.read_nexrad(path)
                results.append(volume.get_sweep(0).get_moment("DBZH").data())
        except BaseException as error:  # reported below
            errors.append(error)

    run_in_threads(work, 4)
    assert not errors
    assert len(results) == 8
    for array in results:
        np.testing.assert_array_equal(array, reference)


def test_one_object_read_from_several_threads(volume):
    metadata = volume.metadata
    errors = []

    def work(_slot):
        try:
            for _ in range(200):
                assert metadata.num_sweeps == 11
                assert volume.num_sweeps == 11
                repr(metadata)
        except BaseException as error:
            errors.append(error)

    run_in_threads(work, 4)
    assert not errors
