"""The per-moment functions on recorded real-time chunks: raw words, exact remapping, encoding dicts, errors."""

import bz2
import struct
import sys
import threading
import time

import numpy as np
import pytest

import _vorlan
from binding_helpers import CHUNKS, run_in_threads

# KLOT 2026-03-28: elevation 1 (REF ZDR PHI RHO CFP) is chunks 2-7, elevation 2 (REF VEL SW) chunks 8-13.
SURVEILLANCE = range(2, 8)
DOPPLER = range(8, 14)
LEGACY_MSG1 = "this input carries legacy MSG_1 radials (pre-Build-12, before March 2012); the per-moment " \
              "demultiplexer only supports MSG_31. Use vorlan.open_datatree() for these files."


def chunk(folder, number):
    return (folder / f"20260328-201457-{number:03d}-I").read_bytes()


@pytest.fixture(scope="module")
def klot(datafile):
    folder = datafile(CHUNKS)
    return {number: chunk(folder, number) for number in [*SURVEILLANCE, *DOPPLER]}


@pytest.fixture(scope="module")
def surveillance(klot):
    return b"".join(klot[n] for n in SURVEILLANCE)


@pytest.fixture(scope="module")
def doppler(klot):
    return b"".join(klot[n] for n in DOPPLER)


def decompressed(ldm_record):
    """The message stream of one LDM record (control word dropped)."""
    return bz2.decompress(ldm_record[4:])


def test_sweep_array_owns_module_memory(surveillance):
    words = _vorlan.decode_nexrad_sweep_moment(surveillance, "REF", (720, 1840), np.uint8)
    assert words.dtype == np.uint8 and words.shape == (720, 1840)
    assert words.flags.c_contiguous and words.flags.writeable and not words.flags.owndata
    assert words.base is not None and not isinstance(words.base, np.ndarray)
    zdr = _vorlan.decode_nexrad_sweep_moment(surveillance, "zdr", (720, 1840), "=u2")
    assert zdr.dtype == np.dtype(np.uint16) and zdr.dtype.isnative
    assert zdr.max() <= 2047


def test_record_and_span_agree_row_for_row(klot, surveillance):
    span = _vorlan.decode_nexrad_sweep_moment(surveillance, "PHI", (720, 1840), np.uint16)
    for index, number in enumerate(SURVEILLANCE):
        record = _vorlan.decode_nexrad_record_moment(decompressed(klot[number]), "PHIDP", (120, 1840), np.uint16)
        np.testing.assert_array_equal(record, span[index * 120:(index + 1) * 120])


def test_sorting_permutes_rows_by_azimuth(surveillance):
    azimuth = _vorlan.nexrad_sweep_moment_encoding(surveillance)["azimuth"]
    order = np.argsort(azimuth, kind="stable")
    arrival = _vorlan.decode_nexrad_sweep_moment(surveillance, "RHO", (800, 1840), np.uint8, fill_value=9)
    ordered = _vorlan.decode_nexrad_sweep_moment(surveillance, "RHO", (800, 1840), np.uint8, fill_value=9,
                                                 sort_by_azimuth=np.True_)
    np.testing.assert_array_equal(ordered[:720], arrival[order])
    assert (ordered[720:] == 9).all() and (arrival[720:] == 9).all()


def test_exact_remap_or_its_refusal(doppler):
    raw = _vorlan.decode_nexrad_sweep_moment(doppler, "VEL", (720, 1840), np.uint8)
    # VEL arrives at scale 2, offset 129: target (4, 258) doubles every word.
    doubled = _vorlan.decode_nexrad_sweep_moment(doppler, "VEL", (720, 1840), np.uint16, scale=4, offset=258.0)
    np.testing.assert_array_equal(doubled, raw.astype(np.uint16) * 2)
    with pytest.raises(_vorlan.MomentEncodingError) as refused:
        _vorlan.decode_nexrad_sweep_moment(doppler, "VEL", (720, 1840), np.uint8, scale=4, offset=258)
    assert str(refused.value) == (
        "VEL source (word_size=8, scale=2, offset=129) -> target (uint8, scale=4, offset=258) needs "
        "raw_t = raw_s * 2 + 0, whose widest value 510 overflows the uint8 VEL grid (max 255)")
    with pytest.raises(_vorlan.MomentEncodingError, match=r"^VEL is encoded at word_size=8 .* request uint8 to take"):
        _vorlan.decode_nexrad_sweep_moment(doppler, "VEL", (720, 1840), np.uint16)


def test_record_encoding_dict(klot):
    report = _vorlan.nexrad_record_moment_encoding(decompressed(klot[2]))
    assert list(report) == ["radial_count", "azimuth", "elevation", "azimuth_number", "elevation_number",
                            "collection_time_ms", "modified_julian_date", "moments"]
    assert report["radial_count"] == 120
    dtypes = [report[k].dtype for k in list(report)[1:7]]
    assert dtypes == [np.float32, np.float32, np.uint16, np.uint8, np.uint32, np.uint16]
    assert all(len(report[k]) == 120 for k in list(report)[1:7])
    assert (report["elevation_number"] == 1).all()
    assert list(report["moments"]) == ["REF", "ZDR", "PHI", "RHO", "CFP"]
    ref = report["moments"]["REF"]
    assert list(ref) == ["word_size", "scale", "offset", "gate_count", "max_gate_count", "first_gate_km",
                         "gate_interval_km", "radials_present", "uniform", "scale_factor", "add_offset"]
    assert (ref["word_size"], ref["scale"], ref["offset"]) == (8, 2.0, 66.0)
    assert (ref["radials_present"], ref["uniform"]) == (120, True)
    assert (ref["scale_factor"], ref["add_offset"]) == (0.5, -33.0)
    phi = report["moments"]["PHI"]
    assert phi["word_size"] == 16 and phi["scale"] == float(np.float32(2.8361))
    assert phi["scale_factor"] == 1 / float(np.float32(2.8361))


def test_span_encoding_folds_its_records(klot, surveillance):
    span = _vorlan.nexrad_sweep_moment_encoding(surveillance)
    records = [_vorlan.nexrad_record_moment_encoding(decompressed(klot[n])) for n in SURVEILLANCE]
    assert span["radial_count"] == 720
    for key in ["azimuth", "elevation", "azimuth_number", "elevation_number", "collection_time_ms",
                "modified_julian_date"]:
        np.testing.assert_array_equal(span[key], np.concatenate([r[key] for r in records]))
    assert span["moments"]["CFP"]["radials_present"] == 720
    assert span["moments"]["CFP"]["uniform"] is True
    assert span["moments"]["REF"]["max_gate_count"] == max(r["moments"]["REF"]["max_gate_count"] for r in records)


def test_empty_record_is_fill_but_empty_span_fails():
    filled = _vorlan.decode_nexrad_record_moment(b"", "REF", (3, 4), np.uint8, fill_value=7)
    assert filled.shape == (3, 4) and (filled == 7).all()
    nothing = _vorlan.decode_nexrad_record_moment(bytearray(), "REF", (0, 4), np.uint16)
    assert nothing.shape == (0, 4) and nothing.base is not None
    for call in (lambda: _vorlan.decode_nexrad_sweep_moment(b"", "REF", (3, 4), np.uint8),
                 lambda: _vorlan.nexrad_sweep_moment_encoding(b"")):
        with pytest.raises(RuntimeError) as failed:
            call()
        assert str(failed.value) == "Decode error: unsupported NEXRAD record format (LDM expected; CTM not yet " \
                                    "supported)"
    assert _vorlan.nexrad_record_moment_encoding(b"")["radial_count"] == 0


def test_legacy_and_broken_input(datafile, klot):
    legacy = datafile("nexrad-level2/unwrapped/KLTX20050329_100015").read_bytes()
    for call in (lambda: _vorlan.nexrad_record_moment_encoding(legacy[24:]),
                 lambda: _vorlan.decode_nexrad_sweep_moment(legacy, "REF", (9000, 1840), np.uint8)):
        with pytest.raises(ValueError) as refused:
            call()
        assert type(refused.value) is ValueError and str(refused.value) == LEGACY_MSG1
    good, bad = klot[2], bytearray(klot[3])
    bad[14:18] = b"\x00\xff\x00\xff"  # inside the first compressed block
    with pytest.raises(RuntimeError, match=rf"^Decode error: bzip2 decompression failed at record offset "
                                           rf"{len(good)}: bzip2: "):
        _vorlan.decode_nexrad_sweep_moment(good + bytes(bad), "REF", (240, 1840), np.uint8)


@pytest.mark.parametrize("out_shape, text", [
    ((700, 1840), r"^input holds \d+ MSG_31 radials but the requested out_shape only has 700 rays"),
    ((720, 1000), r"^moment has 1832 gates but the requested out_shape only has 1000 — widen the gate dimension"),
    ((720, 0), r"^out_shape gate dimension must be non-zero$"),
    ((10, 65536), r"^out_shape gate dimension 65536 exceeds the u16"),
    ((16385, 65535), r"^out_shape \(16385, 65535\) requests 1073790975 words, above the 1073741824 limit"),
])
def test_shape_refusals_are_moment_encoding_errors(surveillance, out_shape, text):
    with pytest.raises(ValueError, match=text) as refused:
        _vorlan.decode_nexrad_sweep_moment(surveillance, "REF", out_shape, np.uint8)
    assert type(refused.value) is _vorlan.MomentEncodingError


def test_request_checks_in_order():
    record = b""
    with pytest.raises(ValueError, match=r"^scale and offset must be given together — they jointly define"):
        _vorlan.decode_nexrad_record_moment(record, "nonsense", (1, 1), "f4", scale=2.0)
    with pytest.raises(ValueError) as unknown:
        _vorlan.decode_nexrad_record_moment(record, " dbz\t", (1, 1), np.uint8)
    assert str(unknown.value) == 'unknown NEXRAD moment "DBZ"; expected one of REF, VEL, SW, ZDR, PHI, RHO, CFP'
    with pytest.raises(ValueError, match=r'^unknown NEXRAD moment ""; '):
        _vorlan.decode_nexrad_record_moment(record, " \u3000", (1, 1), np.uint8)
    for name in [" vradh\n", "dbzh", "Sw", "ccorh"]:
        _vorlan.decode_nexrad_record_moment(record, name, (1, 1), np.uint8, scale=None, offset=None)
    with pytest.raises(_vorlan.MomentEncodingError, match=r"^fill_value 300 does not fit uint8$"):
        _vorlan.decode_nexrad_record_moment(record, "REF", (1, 1), np.uint8, fill_value=300)
    assert _vorlan.decode_nexrad_record_moment(record, "REF", (1, 1), np.uint8, fill_value=255)[0, 0] == 255


@pytest.mark.parametrize("dtype, width", [(np.uint16, 16), ("u2", 16), ("=u2", 16), (np.uint8, 8), ("u1", 8)]
                         + ([("<u2", 16)] if sys.byteorder == "little" else []))
def test_accepted_dtypes(dtype, width):
    words = _vorlan.decode_nexrad_record_moment(b"", "REF", (1, 2), dtype)
    assert words.dtype == np.dtype(f"=u{width // 8}")


@pytest.mark.parametrize("dtype, text", [
    (">u2", "dtype >u2 requests non-native byte order, but these decoders return native-endian raw words. Pass "
            "np.uint16 (or '=u2') and call .astype('>u2') / .byteswap() yourself if you need big-endian storage — "
            "otherwise .tobytes() would be silently byte-swapped."),
    (">f4", "dtype >f4 requests non-native byte order, but"),
    ("f4", 'dtype float32 is not supported — these decoders return the raw NEXRAD words, so the output dtype must '
           'be uint8 or uint16 (got kind="f", itemsize=4). Apply scale_factor/add_offset yourself to get floats.'),
    ("u4", '(got kind="u", itemsize=4)'),
    ("i2", '(got kind="i", itemsize=2)'),
])
def test_refused_dtypes(dtype, text):
    with pytest.raises(TypeError) as refused:
        _vorlan.decode_nexrad_record_moment(b"", "REF", (1, 1), dtype)
    assert text in str(refused.value)


def test_unparseable_dtype_names_the_argument_and_keeps_numpys_error():
    with pytest.raises(TypeError) as refused:
        _vorlan.decode_nexrad_record_moment(b"", "REF", (1, 1), "not-a-dtype")
    assert str(refused.value).startswith("'not-a-dtype' is not a valid numpy dtype: TypeError: ")
    assert type(refused.value.__cause__) is TypeError


@pytest.mark.parametrize("keywords, parameter, error", [
    ({"fill_value": -1}, "fill_value", OverflowError),
    ({"fill_value": 65536}, "fill_value", OverflowError),
    ({"scale": "2", "offset": 0}, "scale", TypeError),
    ({"scale": 2, "offset": [0]}, "offset", TypeError),
    ({"sort_by_azimuth": 1}, "sort_by_azimuth", TypeError),
    ({"out_shape": (1, 2, 3)}, "out_shape", ValueError),
    ({"out_shape": (-1, 2)}, "out_shape", OverflowError),
    ({"moment": b"REF"}, "moment", TypeError),
    ({"span": "abc"}, "span", TypeError),
    ({"span": [1, 2]}, "span", TypeError),
])
def test_conversion_failures_carry_the_parameter_note(keywords, parameter, error):
    arguments = {"span": b"", "moment": "REF", "out_shape": (1, 1), "dtype": np.uint8, **keywords}
    with pytest.raises(error) as failed:
        _vorlan.decode_nexrad_sweep_moment(**arguments)
    assert failed.value.__notes__ == [f"while processing '{parameter}'"]


def test_int_scale_is_narrowed_to_float32(doppler):
    exact = _vorlan.decode_nexrad_sweep_moment(doppler, "REF", (720, 1840), np.uint8, scale=2, offset=66)
    np.testing.assert_array_equal(exact, _vorlan.decode_nexrad_sweep_moment(doppler, "REF", (720, 1840), np.uint8))
    # 66.00000001 narrows to the float32 66.0: still the identity.
    _vorlan.decode_nexrad_sweep_moment(doppler, "REF", (720, 1840), np.uint8, scale=2.0, offset=66.00000001)


def test_interpreter_lock_is_released_while_a_span_decodes(datafile):
    folder = datafile("nexrad-level2-chunks/netbymatt-230")
    span = b"".join(path.read_bytes() for path in sorted(folder.iterdir()))
    rows = _vorlan.nexrad_sweep_moment_encoding(span)["radial_count"]
    beats = []
    stop = threading.Event()

    def heartbeat():
        while not stop.is_set():
            beats.append(time.perf_counter())
            time.sleep(0.0005)

    old_interval = sys.getswitchinterval()
    sys.setswitchinterval(0.001)
    worker = threading.Thread(target=heartbeat)
    worker.start()
    try:
        time.sleep(0.01)
        start = time.perf_counter()
        for _ in range(3):
            _vorlan.decode_nexrad_sweep_moment(span, "REF", (rows, 1840), np.uint8)
        end = time.perf_counter()
    finally:
        stop.set()
        worker.join()
        sys.setswitchinterval(old_interval)
    inside = [t for t in beats if start + 0.01 < t < end - 0.01]
    assert end - start > 0.05, "decode too quick to observe"
    assert len(inside) > 5


def test_calls_from_several_threads_agree(surveillance):
    expected = _vorlan.decode_nexrad_sweep_moment(surveillance, "CFP", (720, 1840), np.uint8, sort_by_azimuth=True)
    results = run_in_threads(lambda _slot: _vorlan.decode_nexrad_sweep_moment(
        surveillance, "CFP", (720, 1840), np.uint8, sort_by_azimuth=True), 4)
    for words in results:
        np.testing.assert_array_equal(words, expected)


def test_span_from_a_whole_uncompressed_archive(datafile):
    archive = datafile("nexrad-level2/unwrapped/example_nexrad_archive_msg31").read_bytes()
    assert archive[:4] == b"AR2V" and struct.unpack(">I", archive[24:28])[0] == 0
    assert _vorlan.nexrad_sweep_moment_encoding(archive)["radial_count"] == 7200


@pytest.mark.parametrize("moment, odim, dtype, sweep", [
    ("REF", "DBZH", np.uint8, 0), ("ZDR", "ZDR", np.uint16, 0), ("PHI", "PHIDP", np.uint16, 0),
    ("RHO", "RHOHV", np.uint8, 0), ("CFP", "CCORH", np.uint8, 0), ("VEL", "VRADH", np.uint8, 1),
])
def test_raw_words_match_the_volume_grids(datafile, klot, moment, odim, dtype, sweep):
    if not hasattr(_vorlan, "read_nexrad_chunks"):
        pytest.skip("read_nexrad_chunks is not registered yet")
    folder = datafile(CHUNKS)
    volume = _vorlan.read_nexrad_chunks([path.read_bytes() for path in sorted(folder.iterdir())])
    grid = volume.get_sweep(sweep).get_moment(odim).data()
    span = b"".join(klot[n] for n in (SURVEILLANCE if sweep == 0 else DOPPLER))
    encoding = _vorlan.nexrad_sweep_moment_encoding(span)["moments"][moment]
    lowest_valued = 3 if moment == "CFP" else 2  # CFP code 2 marks no value too
    scale, offset = np.float32(encoding["scale"]), np.float32(encoding["offset"])
    for sort in (True, False):
        raw = _vorlan.decode_nexrad_sweep_moment(span, moment, (720, 1840), dtype, sort_by_azimuth=sort)
        if not sort:
            raw = raw[np.argsort(_vorlan.nexrad_sweep_moment_encoding(span)["azimuth"], kind="stable")]
        raw = raw[:, :grid.shape[1]]
        expected = np.where(raw >= lowest_valued, (raw.astype(np.float32) - offset) / scale, np.float32(np.nan))
        np.testing.assert_array_equal(grid, expected)
