"""Shared by the binding tests: real Level II inputs, whole-volume comparison, exception capture, threads."""

import threading

import numpy as np
import pytest

import _vorlan

MODERN = "nexrad-level2/KLBB20160601_150025_V06"
PARTIAL = "nexrad-level2/example_nexrad_archive_msg31_compressed.ar2v"
HEADER_ONLY = "nexrad-level2/KJKL_20240227_102059"
LEGACY = "nexrad-level2/unwrapped/KLTX20050329_100015"
CHUNKS = "nexrad-level2-chunks/nexrad_chunks_KLOT"


def raised(call):
    """The exception `call()` raises (a skip passes through)."""
    try:
        call()
    except pytest.skip.Exception:
        raise
    except BaseException as error:
        return error
    pytest.fail("no exception raised")


def run_in_threads(work, count):
    """`work(slot)` for slots 0 to count - 1, each in its own thread at once; the results in slot order
    (None where `work` raised)."""
    results = [None] * count

    def run(slot):
        results[slot] = work(slot)

    threads = [threading.Thread(target=run, args=(slot,)) for slot in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return results


def needs(name):
    if not hasattr(_vorlan, name):
        pytest.skip(f"{name} is not registered yet")
    return getattr(_vorlan, name)


def chunk_list(datafile):
    folder = datafile(CHUNKS)
    return [path.read_bytes() for path in sorted(folder.iterdir())]


def take_all(volume):
    """Every sweep as (metadata attributes, {moment name: (units, array)}), taking everything."""
    sweeps = []
    for index in range(volume.num_sweeps):
        sweep = volume.get_sweep(index)
        moments = {}
        for name in sweep.moment_names():
            moment = sweep.get_moment(name)
            moments[name] = (moment.units, moment.standard_name, moment.long_name, moment.data())
        coordinates = (sweep.azimuth, sweep.elevation, sweep.range, sweep.time)
        sweeps.append((sweep.sweep_number, sweep.fixed_angle, sweep.is_complete, sweep.nexrad_attrs,
                       coordinates, moments))
    return sweeps


def assert_same_sweeps(left, right, expected=lambda coordinates, data: data):
    """Sweeps of take_all alike; each moment of `left` holds expected(coordinates, data) of `right`'s."""
    assert len(left) == len(right)
    for a, b in zip(left, right):
        assert a[:4] == b[:4]
        for x, y in zip(a[4], b[4]):
            np.testing.assert_array_equal(x, y)
        assert a[5].keys() == b[5].keys()
        for name in a[5]:
            assert a[5][name][:3] == b[5][name][:3]
            np.testing.assert_array_equal(a[5][name][3], expected(b[4], b[5][name][3]), err_msg=name)


METADATA_FIELDS = [
    "instrument_name", "institution", "sweep_fixed_angles", "sweep_group_names", "num_sweeps",
    "incomplete_sweeps", "attributes", "volume_number", "time_coverage_start", "time_coverage_end",
    "platform_type", "nexrad_attrs", "sigmet_attrs",
]


def public_fields(record):
    return {name: getattr(record, name) for name in dir(record) if not name.startswith("_")}


def assert_same_metadata(left, right):
    for field in METADATA_FIELDS:
        a, b = getattr(left, field), getattr(right, field)
        if field == "sigmet_attrs" and a is not None and b is not None:
            # Its records compare by identity.
            a, b = public_fields(a), public_fields(b)
        assert a == b, field
    for field in ["latitude", "longitude", "altitude"]:
        np.testing.assert_equal(getattr(left, field), getattr(right, field))
