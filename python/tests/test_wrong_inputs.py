"""Inputs of the wrong kind are refused with a text that says what was given: a directory for a path, and anything
but a list of bytes-like chunks for a chunk list."""

import pathlib

import pytest

import _vorlan
from binding_helpers import raised

PATH_FUNCTIONS = {
    "read_nexrad": "Failed to read NEXRAD file: ",
    "scan_nexrad": "Failed to scan NEXRAD file: ",
    "read_sigmet": "Failed to read Sigmet file: ",
    "scan_sigmet": "Failed to scan Sigmet file: ",
    "read_cfradial1": "Failed to read file: ",
    "scan_cfradial1": "Failed to scan file: ",
}


@pytest.mark.parametrize("function", sorted(PATH_FUNCTIONS))
@pytest.mark.parametrize("name", ["volumes", "volumes.nc"])
def test_a_directory_is_refused_as_one(tmp_path, function, name):
    directory = tmp_path / name
    directory.mkdir()
    error = raised(lambda: getattr(_vorlan, function)(str(directory)))
    assert type(error) is RuntimeError
    assert str(error) == PATH_FUNCTIONS[function] + "I/O error: Is a directory (os error 21)"


EXPECTED = "Invalid NEXRAD chunk list: expected a list of bytes-like chunks, got "


@pytest.mark.parametrize("function", ["read_nexrad_chunks", "scan_nexrad_chunks"])
@pytest.mark.parametrize("chunks, given", [
    (b"AR2V0006.", "'bytes'"),
    (bytearray(b"AR2V0006."), "'bytearray'"),
    (memoryview(b"AR2V0006."), "'memoryview'"),
    ("AR2V0006.", "'str'"),
    (["a.ar2v", "b.ar2v"], "'str' at index 0"),
    ([pathlib.Path("a.ar2v")], "'PosixPath' at index 0"),
    ((b"AR2V", bytearray(b"0006"), 7), "'int' at index 2"),
    ([b"AR2V", None], "'NoneType' at index 1"),
    ((chunk for chunk in [b"AR2V"]), "'generator'"),
    ({b"AR2V"}, "'set'"),
    (None, "'NoneType'"),
])
def test_anything_but_a_list_of_bytes_like_chunks_is_refused(function, chunks, given):
    error = raised(lambda: getattr(_vorlan, function)(chunks))
    assert type(error) is TypeError
    assert str(error) == EXPECTED + given
    assert error.__notes__ == ["while processing 'chunks'"]
