"""The six Level II read and scan functions on real files: results, argument checks, error texts."""

import os
import pathlib

import pytest

import _vorlan
from binding_helpers import (HEADER_ONLY, MODERN, PARTIAL, assert_same_metadata, assert_same_sweeps, chunk_list,
                             needs, raised, take_all)

MISSING = "/nonexistent/KLBB20160601_150025_V06"



def test_file_bytes_and_chunks_give_the_same_volume(datafile):
    path = datafile(MODERN)
    from_file = needs("read_nexrad")(str(path))
    from_bytes = needs("read_nexrad_bytes")(path.read_bytes())
    assert_same_metadata(from_file.metadata, from_bytes.metadata)
    assert_same_sweeps(take_all(from_file), take_all(from_bytes))

    chunks = chunk_list(datafile)
    from_chunks = needs("read_nexrad_chunks")(chunks)
    joined = needs("read_nexrad_bytes")(b"".join(chunks))
    assert_same_metadata(from_chunks.metadata, joined.metadata)
    assert_same_sweeps(take_all(from_chunks), take_all(joined))


def test_scans_match_the_metadata_of_reads(datafile):
    path = datafile(MODERN)
    volume = needs("read_nexrad")(str(path))
    for scanned in [needs("scan_nexrad")(str(path)), needs("scan_nexrad_bytes")(path.read_bytes())]:
        assert type(scanned) is _vorlan.VolumeMetadata
        assert_same_metadata(scanned, volume.metadata)
        assert scanned.nexrad_attrs == volume.metadata.nexrad_attrs
        assert not (scanned.nexrad_attrs != volume.metadata.nexrad_attrs)
    chunks = chunk_list(datafile)
    assert_same_metadata(needs("scan_nexrad_chunks")(chunks), needs("read_nexrad_chunks")(chunks).metadata)


def header_only_metadata(function, path, data):
    if function.endswith("_chunks"):
        return needs(function)([data])
    if function.endswith("_bytes"):
        return needs(function)(data)
    return needs(function)(str(path))


@pytest.mark.parametrize("function", ["read_nexrad", "read_nexrad_bytes", "read_nexrad_chunks", "scan_nexrad",
                                      "scan_nexrad_bytes", "scan_nexrad_chunks"])
@pytest.mark.parametrize("date, milliseconds, want", [
    (None, None, "2024-02-27T10:20:59Z"),  # as recorded: 19781 and 37259293
    (0, 37259293, "1970-01-01T00:00:00Z"),
    (19781, 86400000, "1970-01-01T00:00:00Z"),
])
def test_a_volume_without_radials_has_its_volume_header_time(datafile, tmp_path, function, date, milliseconds, want):
    path = datafile(HEADER_ONLY)
    data = bytearray(path.read_bytes())
    if date is not None:
        data[12:20] = date.to_bytes(4, "big") + milliseconds.to_bytes(4, "big")
        path = tmp_path / path.name
        path.write_bytes(data)
    result = header_only_metadata(function, path, bytes(data))
    metadata = result if function.startswith("scan") else result.metadata
    assert (metadata.time_coverage_start, metadata.time_coverage_end) == (want, want)


@pytest.mark.parametrize("relative", [
    "nexrad-level2/unwrapped/example_nexrad_archive_msg1",  # "ARCHIVE2" header, a name no rule knows
    "nexrad-level2/unwrapped/example_nexrad_archive_msg31",  # "AR2V" header
    "nexrad-level2/example_nexrad_archive_msg31_compressed.ar2v",
])
def test_what_read_nexrad_reads_the_sniffers_recognise(datafile, relative):
    path = datafile(relative)
    assert needs("read_nexrad")(str(path)).num_sweeps > 0
    assert _vorlan.auto_backend_name(str(path)) == "nexrad_level2"
    assert _vorlan.auto_backend_name_for_bytes(path.read_bytes()[:128]) == "nexrad_level2"


def test_two_reads_of_one_volume_are_equal(datafile):
    path = str(datafile(MODERN))
    first, second = needs("read_nexrad")(path), needs("read_nexrad")(path)
    assert first is not second
    assert_same_metadata(first.metadata, second.metadata)
    assert_same_sweeps(take_all(first), take_all(second))


def test_drop_keeps_the_incomplete_sweep_list(datafile):
    path = str(datafile(PARTIAL))
    kept = needs("read_nexrad")(path)
    dropped = needs("read_nexrad")(path, incomplete_sweep="drop")
    padded = needs("read_nexrad")(path, "pad")
    assert kept.incomplete_sweeps == dropped.incomplete_sweeps == padded.incomplete_sweeps
    assert kept.incomplete_sweeps
    assert kept.metadata.incomplete_sweeps == dropped.metadata.incomplete_sweeps
    assert dropped.num_sweeps == kept.num_sweeps - len(kept.incomplete_sweeps)
    assert dropped.metadata.num_sweeps == dropped.num_sweeps
    assert not kept.get_sweep(kept.incomplete_sweeps[0]).is_complete


def test_a_bytearray_is_copied_during_the_call(datafile):
    data = bytearray(datafile(MODERN).read_bytes())
    volume = needs("read_nexrad_bytes")(data)
    metadata = needs("scan_nexrad_bytes")(data)
    data[:] = b"\0" * len(data)
    reference = needs("read_nexrad")(str(datafile(MODERN)))
    assert_same_metadata(volume.metadata, reference.metadata)
    assert_same_metadata(metadata, reference.metadata)
    assert_same_sweeps(take_all(volume), take_all(reference))


def test_keyword_arguments_bind_by_name():
    error = raised(lambda: needs("read_nexrad")(path=MISSING, incomplete_sweep="drop"))
    assert type(error) is RuntimeError
    assert str(error).startswith("Failed to read NEXRAD file: I/O error: ")


@pytest.mark.parametrize(
    "function, prefix",
    [("read_nexrad", "Failed to read NEXRAD file: "), ("scan_nexrad", "Failed to scan NEXRAD file: ")],
)
def test_missing_file_reads_as_an_os_error(function, prefix):
    error = raised(lambda: needs(function)(MISSING))
    assert type(error) is RuntimeError
    assert str(error) == prefix + "I/O error: No such file or directory (os error 2)"
    assert not getattr(error, "__notes__", None)
    assert error.__cause__ is None and error.__context__ is None


@pytest.mark.parametrize(
    "function, prefix",
    [("read_nexrad_bytes", "Failed to read NEXRAD bytes: "), ("scan_nexrad_bytes", "Failed to scan NEXRAD bytes: "),
     ("scan_nexrad_chunks", "Failed to read NEXRAD chunks: "), ("read_nexrad_chunks", "Failed to read NEXRAD chunks: ")],
)
def test_undecodable_input_gets_the_function_prefix(function, prefix):
    garbage = b"\0\0\0\x10" + b"not bzip2 at all"
    argument = [garbage] if "chunks" in function else garbage
    error = raised(lambda: needs(function)(argument))
    assert type(error) is RuntimeError
    assert str(error).startswith(prefix)
    assert not str(error).startswith(prefix + "Invalid file format")


@pytest.mark.parametrize("function", ["read_nexrad_chunks", "scan_nexrad_chunks"])
def test_invalid_chunk_lists_raise_value_error(function, datafile):
    error = raised(lambda: needs(function)([]))
    assert type(error) is ValueError
    assert str(error).startswith("Invalid NEXRAD chunk list: ")
    assert "Invalid file format" not in str(error)
    chunks = chunk_list(datafile)
    error = raised(lambda: needs(function)(chunks[:3] + chunks[:1]))
    assert type(error) is ValueError
    assert str(error).startswith("Invalid NEXRAD chunk list: chunk 3 ")


@pytest.mark.parametrize("text", ["Keep", "KEEP", " keep", "", 'dr"op\n'])
def test_wrong_policy_text_is_refused_before_the_file_is_opened(text):
    error = raised(lambda: needs("read_nexrad")(MISSING, incomplete_sweep=text))
    assert type(error) is ValueError
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
    assert str(error) == f"invalid incomplete_sweep=\"{escaped}\": expected 'keep', 'drop', or 'pad'"
    assert not getattr(error, "__notes__", None)
    for function, argument in [("read_nexrad_bytes", b"junk"), ("read_nexrad_chunks", [b"junk"])]:
        assert type(raised(lambda: needs(function)(argument, text))) is ValueError


@pytest.mark.parametrize(
    "call, error_type, message, parameter",
    [
        (lambda: _vorlan.read_nexrad(MISSING, incomplete_sweep=None), TypeError,
         "'NoneType' object is not an instance of 'str'", "incomplete_sweep"),
        (lambda: _vorlan.read_nexrad(pathlib.Path(MISSING)), TypeError,
         "'PosixPath' object is not an instance of 'str'", "path"),
        (lambda: _vorlan.read_nexrad(os.fsencode(MISSING)), TypeError,
         "'bytes' object is not an instance of 'str'", "path"),
        (lambda: _vorlan.read_nexrad_bytes("abc"), TypeError, None, "data"),
        (lambda: _vorlan.read_nexrad_bytes([256]), OverflowError,
         "out of range integral type conversion attempted", "data"),
        (lambda: _vorlan.scan_nexrad_chunks(b"abc"), TypeError,
         "Invalid NEXRAD chunk list: expected a list of bytes-like chunks, got 'bytes'", "chunks"),
        (lambda: _vorlan.read_nexrad_chunks("abc"), TypeError,
         "Invalid NEXRAD chunk list: expected a list of bytes-like chunks, got 'str'", "chunks"),
        (lambda: _vorlan.read_nexrad_chunks([b"ok", None]), TypeError,
         "Invalid NEXRAD chunk list: expected a list of bytes-like chunks, got 'NoneType' at index 1", "chunks"),
        (lambda: _vorlan.scan_nexrad_chunks(5), TypeError,
         "Invalid NEXRAD chunk list: expected a list of bytes-like chunks, got 'int'", "chunks"),
        (lambda: _vorlan.read_nexrad_chunks([[0, 256]]), OverflowError,
         "out of range integral type conversion attempted", "chunks"),
    ],
)
def test_conversion_failures_name_their_parameter(call, error_type, message, parameter):
    needs("read_nexrad")
    error = raised(call)
    assert type(error) is error_type
    if message is not None:
        assert str(error) == message
    assert error.__notes__ == [f"while processing '{parameter}'"]


def test_a_sequence_of_small_ints_is_a_byte_buffer():
    error = raised(lambda: needs("read_nexrad_bytes")([0, 255, 1]))
    assert type(error) is RuntimeError
    assert str(error).startswith("Failed to read NEXRAD bytes: ")


def test_chunk_items_may_be_any_byte_buffer(datafile):
    chunks = chunk_list(datafile)
    mixed = [bytearray(chunks[0]), memoryview(chunks[1]), list(chunks[2])] + chunks[3:]
    scanned, expected = needs("scan_nexrad_chunks")(tuple(mixed)), needs("scan_nexrad_chunks")(chunks)
    assert (repr(scanned), scanned.sweep_fixed_angles) == (repr(expected), expected.sweep_fixed_angles)
