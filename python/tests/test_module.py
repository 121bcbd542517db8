"""Module initialisation: registration order, the exception type, function objects, re-import."""

import importlib
import sys

import pytest

import _vorlan

# Every module attribute in registration order; a function whose subsystem has
# not landed yet is absent, the rest keep this order.
REGISTRATION_ORDER = [
    "VolumeData", "VolumeMetadata", "SweepData", "MomentData",
    "NexradVolumeAttrs", "NexradSweepAttrs", "SigmetVolumeAttrs", "SigmetSweepAttrs",
    "read_cfradial1", "scan_cfradial1",
    "read_nexrad", "scan_nexrad", "scan_nexrad_bytes", "scan_nexrad_chunks", "read_nexrad_chunks",
    "read_nexrad_bytes",
    "read_sigmet", "scan_sigmet", "read_sigmet_bytes",
    "auto_backend_name", "auto_backend_name_for_bytes",
    "decode_nexrad_record_moment", "decode_nexrad_sweep_moment",
    "nexrad_record_moment_encoding", "nexrad_sweep_moment_encoding",
    "dealias_region_based",
    "MomentEncodingError",
]

CLASSES = REGISTRATION_ORDER[:8]
ALWAYS_PRESENT = CLASSES + ["auto_backend_name", "auto_backend_name_for_bytes", "MomentEncodingError"]


def test_all_lists_the_registered_names_in_order():
    assert set(ALWAYS_PRESENT) <= set(_vorlan.__all__)
    assert _vorlan.__all__ == [name for name in REGISTRATION_ORDER if name in _vorlan.__all__]
    for name in _vorlan.__all__:
        assert hasattr(_vorlan, name)


def test_module_doc_is_empty_text():
    assert _vorlan.__doc__ == ""


def test_moment_encoding_error_prints_under_the_package():
    error = _vorlan.MomentEncodingError
    assert error.__module__ == "vorlan"
    assert error.__name__ == "MomentEncodingError"
    assert issubclass(error, ValueError)
    assert len(error.__doc__) > 300


@pytest.mark.parametrize("name", [n for n in REGISTRATION_ORDER[8:-1]])
def test_functions_are_static_builtins_with_text_signatures(name):
    function = getattr(_vorlan, name, None)
    if function is None:
        pytest.skip(f"{name} is not registered yet")
    assert function.__module__ == _vorlan.__name__
    assert function.__self__ is None
    assert function.__name__ == name
    assert function.__text_signature__.startswith("(")
    assert function.__doc__.strip()


def test_docstrings_speak_python_not_cpp():
    documented = [getattr(_vorlan, name) for name in _vorlan.__all__]
    for name in CLASSES:
        documented += vars(getattr(_vorlan, name)).values()
    for item in documented:
        assert "::" not in (getattr(item, "__doc__", None) or ""), item


def test_text_signature_of_read_nexrad():
    if not hasattr(_vorlan, "read_nexrad"):
        pytest.skip("read_nexrad is not registered yet")
    assert _vorlan.read_nexrad.__text_signature__ == '(path, incomplete_sweep="keep")'


@pytest.mark.parametrize("name", CLASSES)
def test_classes_cannot_be_called_or_subclassed(name):
    cls = getattr(_vorlan, name)
    assert cls.__module__ == "builtins"
    assert cls.__name__ == name
    assert cls.__doc__
    with pytest.raises(TypeError):
        cls()
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})


def test_reimport_builds_a_fresh_module_over_the_same_types():
    first = sys.modules.pop("_vorlan")
    try:
        second = importlib.import_module("_vorlan")
        assert second is not first
        assert second.__all__ == first.__all__
        assert second.__all__ is not first.__all__
        assert second.MomentEncodingError is first.MomentEncodingError
        assert second.VolumeData is first.VolumeData
        assert second.auto_backend_name is not first.auto_backend_name
        assert second.MomentEncodingError.__module__ == "vorlan"
    finally:
        sys.modules["_vorlan"] = first
