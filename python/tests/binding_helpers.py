"""Shared by the binding tests: real Level II inputs, whole-volume comparison, exception capture, threads."""

import hashlib
import struct
import threading
import types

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


def digest(value):
    """`value` as plain data that compares equal only where every field is the same bit for bit: each attribute of a
    module object, and what it hands out (every sweep of a volume, every moment of a sweep, every grid); arrays as
    their dtype, shape and a hash of their bytes; floats by their bits (NaN equals NaN, -0.0 differs from 0.0)."""
    if isinstance(value, np.ndarray):
        return ("array", value.dtype.str, value.shape, hashlib.sha256(value.tobytes()).hexdigest())
    if isinstance(value, (float, np.floating)):
        return ("float", struct.pack("<d", value).hex())
    if isinstance(value, (list, tuple)):
        return [digest(item) for item in value]
    if isinstance(value, dict):
        return {key: digest(item) for key, item in value.items()}
    if getattr(_vorlan, type(value).__name__, None) is not type(value):
        return value
    fields = {name: digest(getattr(value, name)) for name, field in vars(type(value)).items()
              if isinstance(field, types.GetSetDescriptorType)}
    if isinstance(value, _vorlan.VolumeData):
        fields["sweeps"] = [digest(value.get_sweep(index)) for index in range(value.num_sweeps)]
    elif isinstance(value, _vorlan.SweepData):
        fields["moments"] = {name: digest(value.get_moment(name)) for name in value.moment_names()}
    elif isinstance(value, _vorlan.MomentData):
        fields["data"] = digest(value.data())
    return fields


def differences(left, right, where=""):
    """Where two digests differ, as paths to the fields ("[sweeps][0][moments][DBZH][data]")."""
    if isinstance(left, dict) and isinstance(right, dict):
        keys = list(left) + [key for key in right if key not in left]
        return [path for key in keys
                for path in differences(left.get(key), right.get(key), f"{where}[{key}]")]
    if isinstance(left, list) and isinstance(right, list) and len(left) == len(right):
        return [path for index, (a, b) in enumerate(zip(left, right))
                for path in differences(a, b, f"{where}[{index}]")]
    return [] if left == right else [where]


def take_all(volume):
    """Every sweep of `volume`, taking everything, as digests."""
    return digest(volume)["sweeps"]


def assert_same_sweeps(left, right):
    found = differences(left, right)
    assert not found, f"differ at {found[:5]}"


def assert_same_metadata(left, right):
    assert_same_sweeps(digest(left), digest(right))
