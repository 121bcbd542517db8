"""Argument binding and conversion: the interpreter's own wording, and the note naming the parameter."""

import pathlib

import pytest

import _vorlan
from binding_helpers import needs, raised



@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: _vorlan.auto_backend_name(), "auto_backend_name() missing required argument 'path' (pos 1)"),
        (lambda: _vorlan.auto_backend_name("a", "b"), "auto_backend_name() takes at most 1 argument (2 given)"),
        (lambda: _vorlan.auto_backend_name(path="a", head="b"),
         "auto_backend_name() takes at most 1 keyword argument (2 given)"),
        (lambda: _vorlan.auto_backend_name(pathh="a"), "auto_backend_name() missing required argument 'path' (pos 1)"),
        (lambda: _vorlan.auto_backend_name_for_bytes(b"", head=b""),
         "auto_backend_name_for_bytes() takes at most 1 argument (2 given)"),
    ],
)
def test_binding_errors_read_as_cpython_builtins(call, message):
    error = raised(call)
    assert type(error) is TypeError
    assert str(error) == message
    assert not getattr(error, "__notes__", None)


def test_binding_errors_of_two_parameter_functions():
    if not hasattr(_vorlan, "read_nexrad"):
        pytest.skip("read_nexrad is not registered yet")
    cases = [
        (lambda: _vorlan.read_nexrad("a", "keep", 3), "read_nexrad() takes at most 2 arguments (3 given)"),
        (lambda: _vorlan.read_nexrad("a", path="b"), "argument for read_nexrad() given by name ('path') and position (1)"),
        (lambda: _vorlan.read_nexrad("a", incomplete_sweeps="drop"),
         "read_nexrad() got an unexpected keyword argument 'incomplete_sweeps'. Did you mean 'incomplete_sweep'?"),
        (lambda: _vorlan.read_nexrad("a", colour="red"), "read_nexrad() got an unexpected keyword argument 'colour'"),
        (lambda: _vorlan.read_nexrad(incomplete_sweep="drop"), "read_nexrad() missing required argument 'path' (pos 1)"),
    ]
    for call, message in cases:
        error = raised(call)
        assert type(error) is TypeError
        assert str(error) == message


@pytest.mark.parametrize(
    "value, error_type, message",
    [
        (None, TypeError, "'NoneType' object is not an instance of 'str'"),
        (b"x.nc", TypeError, "'bytes' object is not an instance of 'str'"),
        (pathlib.PurePosixPath("x.nc"), TypeError, "'PurePosixPath' object is not an instance of 'str'"),
        ("\udc80.nc", UnicodeEncodeError, None),
    ],
)
def test_path_conversion_failures_carry_the_note(value, error_type, message):
    error = raised(lambda: _vorlan.auto_backend_name(value))
    assert type(error) is error_type
    if message is not None:
        assert str(error) == message
    assert error.__notes__ == ["while processing 'path'"]


@pytest.mark.parametrize(
    "value, error_type, message",
    [
        ("AR2V", TypeError, None),
        ([0, 256], OverflowError, "out of range integral type conversion attempted"),
        ([0, -1], OverflowError, "out of range integral type conversion attempted"),
        ([0, 1.5], TypeError, "'float' object cannot be interpreted as an integer"),
        (12, TypeError, "'int' object is not an instance of 'Sequence'"),
        ({1: 2}, TypeError, "'dict' object is not an instance of 'Sequence'"),
    ],
)
def test_byte_buffer_conversion_failures_carry_the_note(value, error_type, message):
    error = raised(lambda: _vorlan.auto_backend_name_for_bytes(value))
    assert type(error) is error_type
    if message is not None:
        assert str(error) == message
    assert error.__notes__ == ["while processing 'head'"]


class Failing:
    """A sequence whose iteration breaks half way."""

    def __len__(self):
        raise RuntimeError("no length")

    def __getitem__(self, index):
        if index == 2:
            raise KeyError("broken")
        return 1


def test_byte_buffer_passes_an_iteration_error_on():
    error = raised(lambda: _vorlan.auto_backend_name_for_bytes(Failing()))
    assert type(error) is KeyError
    assert error.__notes__ == ["while processing 'head'"]


@pytest.mark.parametrize(
    "head",
    [b"\x01\x02", bytearray(b"\x01\x02"), [1, 2], (1, 2), memoryview(b"\x01\x02"), range(1, 3)],
)
def test_byte_buffer_accepts_bytes_and_sequences_of_small_ints(head):
    error = raised(lambda: _vorlan.auto_backend_name_for_bytes(head))
    assert type(error) is RuntimeError
    assert str(error).endswith("(first 2 bytes)")


def test_the_whole_head_reaches_the_sniffers_but_the_message_shows_at_most_eight():
    error = raised(lambda: _vorlan.auto_backend_name_for_bytes(b"\x00" * 100))
    assert str(error) == (
        "No backend matched: Invalid file format: No backend found for in-memory buffer (first 8 bytes)"
    )
