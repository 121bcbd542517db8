"""A whole-volume read given a compressed file or a file of another format fails as before and then says what the
input is and what to call instead; a failure on its own format says nothing more."""

import bz2

import pytest

import _vorlan
from binding_helpers import raised

INPUTS = {
    "sigmet": "sigmet/example_sigmet_ppi.sigmet",
    "netcdf4": "cfradial1/example_cfradial_ppi.nc",
    "netcdf_classic": "cfradial1/edge_netcdf.nc",
    "level3": "nexrad-level3/KOUN_SDUS54_N0RTLX_201305202016",
    "level3_nids": "nexrad-level3/KDDC_N0Q_20200817_0501.nids",
    "level2": "nexrad-level2/example_nexrad_archive_msg31_compressed.ar2v",
    "level2_gzip": "nexrad-level2/KLTX20050329_100015.gz",
    "level2_bzip2": "nexrad-level2/example_nexrad_archive_msg1.bz2",
    "sigmet_gzip": "sigmet/SUR160703221033.RHI71PE.gz",
    "sigmet_bzip2": "sigmet/example_sigmet_ppi.sigmet",  # compressed here
    "sigmet_product": "sigmet/SUR160703221033.RHI71PE",
}

PREFIXES = {
    "read_nexrad": "Failed to read NEXRAD file: ",
    "scan_nexrad": "Failed to scan NEXRAD file: ",
    "read_nexrad_bytes": "Failed to read NEXRAD bytes: ",
    "scan_nexrad_bytes": "Failed to scan NEXRAD bytes: ",
    "read_nexrad_chunks": "Failed to read NEXRAD chunks: ",
    "scan_nexrad_chunks": "Failed to read NEXRAD chunks: ",
    "read_sigmet": "Failed to read Sigmet file: ",
    "scan_sigmet": "Failed to scan Sigmet file: ",
    "read_sigmet_bytes": "Failed to read Sigmet bytes: ",
    "read_cfradial1": "Failed to read file: ",
    "scan_cfradial1": "Failed to scan file: ",
}


def level2_eof(needed, available):
    return f"Decode error: unexpected EOF at offset 0: needed {needed} bytes, {available} available"


def sigmet_structure(identifier):
    return (f"Invalid file format: unexpected structure_identifier {identifier}; expected 23 (INGEST_HEADER) or 27 "
            f"(PRODUCT_HDR)")


NETCDF_UNKNOWN = "NetCDF error: NetCDF: Unknown file format"


@pytest.fixture
def call_with(datafile, tmp_path):
    """call_with(function, input) -> the exception the function raises given the input as its form takes it: a path,
    the file's bytes, or a list of chunks (the bytes cut after their first byte, so the head spans two chunks)."""

    def call(function, name):
        path = datafile(INPUTS[name])
        data = path.read_bytes()
        if name == "sigmet_bzip2":
            path = tmp_path / "volume.bz2"
            data = bz2.compress(data)
            path.write_bytes(data)
        argument = str(path)
        if function.endswith("_bytes"):
            argument = data
        elif function.endswith("_chunks"):
            argument = [data[:1], data[1:]]
        return raised(lambda: getattr(_vorlan, function)(argument))

    return call


@pytest.mark.parametrize("function, name, display, hint", [
    ("read_nexrad", "sigmet", level2_eof(452986884, 18432), "the input is a SIGMET file: use read_sigmet"),
    ("scan_nexrad", "netcdf4", level2_eof(1991752638, 75587), "the input is a netCDF file: use scan_cfradial1"),
    ("read_nexrad", "netcdf_classic", level2_eof(1128547845, 351352),
     "the input is a netCDF file: use read_cfradial1"),
    ("scan_nexrad", "level3", level2_eof(1396987223, 17578),
     "the input is a NEXRAD Level III product: no function reads it"),
    ("read_nexrad", "level2_gzip", level2_eof(529205260, 221344),
     "the input is gzip-compressed: unwrap it first, e.g. read_nexrad_bytes(gzip.decompress(data))"),
    ("scan_nexrad", "level2_bzip2", level2_eof(1113221181, 121834),
     "the input is bzip2-compressed: unwrap it first, e.g. scan_nexrad_bytes(bz2.decompress(data))"),
    ("read_nexrad_bytes", "level2_gzip", level2_eof(529205260, 221344),
     "the input is gzip-compressed: unwrap it first, e.g. read_nexrad_bytes(gzip.decompress(data))"),
    ("read_nexrad_bytes", "level2_bzip2", level2_eof(1113221181, 121834),
     "the input is bzip2-compressed: unwrap it first, e.g. read_nexrad_bytes(bz2.decompress(data))"),
    ("read_nexrad_bytes", "level3_nids", level2_eof(17632526, 43024),
     "the input is a NEXRAD Level III product: no function reads it"),
    ("read_nexrad_bytes", "netcdf4", level2_eof(1991752638, 75587),
     "the input is a netCDF file: save it to a file and use read_cfradial1"),
    ("scan_nexrad_bytes", "sigmet", level2_eof(452986884, 18432), "the input is a SIGMET file: use read_sigmet_bytes"),
    ("scan_nexrad_bytes", "level2_gzip", level2_eof(529205260, 221344),
     "the input is gzip-compressed: unwrap it first, e.g. scan_nexrad_bytes(gzip.decompress(data))"),
    ("read_nexrad_chunks", "sigmet", level2_eof(452986884, 18432), "the input is a SIGMET file: use read_sigmet_bytes"),
    ("scan_nexrad_chunks", "level2_bzip2", level2_eof(1113221181, 121834),
     "the input is bzip2-compressed: unwrap each chunk first, e.g. "
     "scan_nexrad_chunks([bz2.decompress(chunk) for chunk in chunks])"),
    ("read_sigmet", "level2", sigmet_structure(21057), "the input is a NEXRAD Level II file: use read_nexrad"),
    ("read_sigmet", "sigmet_gzip", sigmet_structure(-29921),
     "the input is gzip-compressed: unwrap it first, e.g. read_sigmet_bytes(gzip.decompress(data))"),
    ("scan_sigmet", "netcdf4", sigmet_structure(18569), "the input is a netCDF file: use scan_cfradial1"),
    ("scan_sigmet", "level3", sigmet_structure(17491), "the input is a NEXRAD Level III product: no function reads it"),
    ("read_sigmet_bytes", "level2", sigmet_structure(21057),
     "the input is a NEXRAD Level II file: use read_nexrad_bytes"),
    ("read_sigmet_bytes", "sigmet_bzip2", sigmet_structure(23106),
     "the input is bzip2-compressed: unwrap it first, e.g. read_sigmet_bytes(bz2.decompress(data))"),
    ("read_sigmet_bytes", "netcdf4", sigmet_structure(18569),
     "the input is a netCDF file: save it to a file and use read_cfradial1"),
    ("read_cfradial1", "level2", NETCDF_UNKNOWN, "the input is a NEXRAD Level II file: use read_nexrad"),
    ("read_cfradial1", "sigmet", NETCDF_UNKNOWN, "the input is a SIGMET file: use read_sigmet"),
    ("scan_cfradial1", "level2_gzip", NETCDF_UNKNOWN, "the input is gzip-compressed: unwrap it into a file first"),
    ("scan_cfradial1", "level3", NETCDF_UNKNOWN, "the input is a NEXRAD Level III product: no function reads it"),
])
def test_another_format_is_named_after_the_error(call_with, function, name, display, hint):
    error = call_with(function, name)
    assert type(error) is RuntimeError
    assert str(error) == PREFIXES[function] + display + "; " + hint


@pytest.mark.parametrize("function, name, display", [
    ("read_sigmet", "sigmet_product", "Invalid file format: expected INGEST_HEADER (id=23) at offset 6144, got id=-1"),
    ("read_cfradial1", "netcdf_classic", "Missing required variable: latitude"),
    ("scan_cfradial1", "netcdf_classic", "Missing required variable: latitude"),
])
def test_a_failure_on_the_functions_own_format_says_nothing_more(call_with, function, name, display):
    assert str(call_with(function, name)) == PREFIXES[function] + display


@pytest.mark.parametrize("function, argument, message", [
    ("read_nexrad", "/nonexistent/volume.ar2v", "I/O error: No such file or directory (os error 2)"),
    ("read_nexrad_bytes", b"\0\0\0\x10not bzip2", level2_eof(20, 13)),
    ("read_sigmet_bytes", b"", "Malformed record at offset 0: file too short for STRUCTURE_HEADER"),
])
def test_an_input_of_no_known_format_says_nothing_more(function, argument, message):
    assert str(raised(lambda: getattr(_vorlan, function)(argument))) == PREFIXES[function] + message

