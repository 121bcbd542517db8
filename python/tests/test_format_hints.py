"""A whole-volume read that fails says, after its usual error, what the input is when it can tell: empty, compressed
(and what is inside), of another format (and what to call instead) or of none the module reads; a failure on its own
format says nothing more."""

import bz2
import gzip

import pytest

import _vorlan
from binding_helpers import raised

FILES = {
    "sigmet": "sigmet/example_sigmet_ppi.sigmet",
    "netcdf4": "cfradial1/example_cfradial_ppi.nc",
    "netcdf_classic": "cfradial1/edge_netcdf.nc",
    "level3": "nexrad-level3/KOUN_SDUS54_N0RTLX_201305202016",
    "level3_nids": "nexrad-level3/KDDC_N0Q_20200817_0501.nids",
    "level2": "nexrad-level2/example_nexrad_archive_msg31_compressed.ar2v",
    "level2.gz": "nexrad-level2/KLTX20050329_100015.gz",
    "level2.bz2": "nexrad-level2/example_nexrad_archive_msg1.bz2",
    "sigmet.gz": "sigmet/SUR160703221033.RHI71PE.gz",
    "sigmet_product": "sigmet/SUR160703221033.RHI71PE",
    "level2_chunk": "nexrad-level2-chunks/nexrad_chunks_KLOT/20260328-201457-001-S",
}

TEXT = b"radar notes, not a volume\n" * 10
# Made at test time: "<file>.<gz|bz2>" wraps a file (or TEXT) whole, "<name>[:n]" keeps its first n bytes.
WRAPPERS = {"gz": lambda data: gzip.compress(data, mtime=0), "bz2": bz2.compress}

FUNCTIONS = ["read_nexrad", "scan_nexrad", "read_nexrad_bytes", "scan_nexrad_bytes", "read_nexrad_chunks",
             "scan_nexrad_chunks", "read_sigmet", "scan_sigmet", "read_sigmet_bytes", "read_cfradial1",
             "scan_cfradial1"]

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

NO_KNOWN_FORMAT = "the input is in none of the formats this module reads (NEXRAD Level II, SIGMET, CfRadial1)"


def level2_eof(needed, available):
    return f"Decode error: unexpected EOF at offset 0: needed {needed} bytes, {available} available"


def sigmet_structure(identifier):
    return (f"Invalid file format: unexpected structure_identifier {identifier}; expected 23 (INGEST_HEADER) or 27 "
            f"(PRODUCT_HDR)")


NETCDF_UNKNOWN = "NetCDF error: NetCDF: Unknown file format"


def refusal_at_the_start(function, data):
    """What each reader says of an input whose first bytes it cannot take: Level II reads them as an LDM control
    word, SIGMET as a structure identifier, netCDF finds no signature."""
    if "nexrad" in function:
        return level2_eof(int.from_bytes(data[:4], "big") + 4, len(data))
    if "sigmet" in function:
        return sigmet_structure(int.from_bytes(data[:2], "little", signed=True))
    return NETCDF_UNKNOWN


@pytest.fixture
def input_data(datafile):
    """input_data(name) -> the bytes of a test file, of TEXT, or of either wrapped or cut as the name says."""

    def make(name):
        if name.endswith("]"):
            base, count = name[:-1].split("[:")
            return make(base)[:int(count)]
        if name == "text":
            return TEXT
        if name in FILES:
            return datafile(FILES[name]).read_bytes()
        base, wrapper = name.rsplit(".", 1)
        return WRAPPERS[wrapper](make(base))

    return make


@pytest.fixture
def call_with(input_data, tmp_path):
    """call_with(function, name) -> the exception the function raises given the input as its form takes it: a path,
    the bytes, or a list of chunks (the bytes cut after their first byte, so the head spans two chunks)."""

    def call(function, name):
        data = input_data(name)
        argument = tmp_path / "input"
        argument.write_bytes(data)
        argument = str(argument)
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
    ("read_nexrad_bytes", "level3_nids", level2_eof(17632526, 43024),
     "the input is a NEXRAD Level III product: no function reads it"),
    ("read_nexrad_bytes", "netcdf4", level2_eof(1991752638, 75587),
     "the input is a netCDF file: save it to a file and use read_cfradial1"),
    ("scan_nexrad_bytes", "sigmet", level2_eof(452986884, 18432), "the input is a SIGMET file: use read_sigmet_bytes"),
    ("read_nexrad_chunks", "sigmet", level2_eof(452986884, 18432), "the input is a SIGMET file: use read_sigmet_bytes"),
    ("read_sigmet", "level2", sigmet_structure(21057), "the input is a NEXRAD Level II file: use read_nexrad"),
    ("scan_sigmet", "netcdf4", sigmet_structure(18569), "the input is a netCDF file: use scan_cfradial1"),
    ("scan_sigmet", "level3", sigmet_structure(17491), "the input is a NEXRAD Level III product: no function reads it"),
    ("read_sigmet_bytes", "level2", sigmet_structure(21057),
     "the input is a NEXRAD Level II file: use read_nexrad_bytes"),
    ("read_sigmet_bytes", "netcdf4", sigmet_structure(18569),
     "the input is a netCDF file: save it to a file and use read_cfradial1"),
    ("read_cfradial1", "level2", NETCDF_UNKNOWN, "the input is a NEXRAD Level II file: use read_nexrad"),
    ("read_cfradial1", "sigmet", NETCDF_UNKNOWN, "the input is a SIGMET file: use read_sigmet"),
    ("scan_cfradial1", "level3", NETCDF_UNKNOWN, "the input is a NEXRAD Level III product: no function reads it"),
    ("scan_cfradial1", "level2_chunk", NETCDF_UNKNOWN, "the input is a NEXRAD Level II file: use scan_nexrad"),
])
def test_another_format_is_named_after_the_error(call_with, function, name, display, hint):
    error = call_with(function, name)
    assert type(error) is RuntimeError
    assert str(error) == PREFIXES[function] + display + "; " + hint


def gzip_of(what, advice):
    return f"the input is a gzip-compressed {what}: {advice}"


def bzip2_of(what, advice):
    return f"the input is a bzip2-compressed {what}: {advice}"


LEVEL2, SIGMET, NETCDF, LEVEL3 = "NEXRAD Level II file", "SIGMET file", "netCDF file", "NEXRAD Level III product"


@pytest.mark.parametrize("function, name, hint", [
    # Level II inside: the bytes (or chunk) reader of the same operation on what is unwrapped.
    ("read_nexrad", "level2.gz", gzip_of(LEVEL2, "use read_nexrad_bytes(gzip.decompress(data))")),
    ("scan_nexrad", "level2.bz2", bzip2_of(LEVEL2, "use scan_nexrad_bytes(bz2.decompress(data))")),
    ("read_nexrad_bytes", "level2.bz2", bzip2_of(LEVEL2, "use read_nexrad_bytes(bz2.decompress(data))")),
    ("scan_nexrad_bytes", "level2.gz", gzip_of(LEVEL2, "use scan_nexrad_bytes(gzip.decompress(data))")),
    ("read_nexrad_chunks", "level2.gz",
     gzip_of(LEVEL2, "use read_nexrad_chunks([gzip.decompress(chunk) for chunk in chunks])")),
    ("scan_nexrad_chunks", "level2.bz2",
     bzip2_of(LEVEL2, "use scan_nexrad_chunks([bz2.decompress(chunk) for chunk in chunks])")),
    ("read_sigmet", "level2.gz", gzip_of(LEVEL2, "use read_nexrad_bytes(gzip.decompress(data))")),
    ("scan_sigmet", "level2.bz2", bzip2_of(LEVEL2, "use scan_nexrad_bytes(bz2.decompress(data))")),
    ("read_sigmet_bytes", "level2.gz", gzip_of(LEVEL2, "use read_nexrad_bytes(gzip.decompress(data))")),
    ("read_cfradial1", "level2.bz2", bzip2_of(LEVEL2, "use read_nexrad_bytes(bz2.decompress(data))")),
    ("scan_cfradial1", "level2.gz", gzip_of(LEVEL2, "use scan_nexrad_bytes(gzip.decompress(data))")),
    # SIGMET inside: read_sigmet_bytes, the only one that takes bytes.
    ("read_nexrad", "sigmet.gz", gzip_of(SIGMET, "use read_sigmet_bytes(gzip.decompress(data))")),
    ("scan_nexrad_chunks", "sigmet.bz2", bzip2_of(SIGMET, "use read_sigmet_bytes(bz2.decompress(data))")),
    ("read_sigmet", "sigmet.gz", gzip_of(SIGMET, "use read_sigmet_bytes(gzip.decompress(data))")),
    ("scan_sigmet", "sigmet.bz2", bzip2_of(SIGMET, "use read_sigmet_bytes(bz2.decompress(data))")),
    ("read_sigmet_bytes", "sigmet.bz2", bzip2_of(SIGMET, "use read_sigmet_bytes(bz2.decompress(data))")),
    ("scan_cfradial1", "sigmet.gz", gzip_of(SIGMET, "use read_sigmet_bytes(gzip.decompress(data))")),
    # netCDF inside: only a path can be read.
    ("read_nexrad_bytes", "netcdf4.gz", gzip_of(NETCDF, "unwrap it into a file and use read_cfradial1")),
    ("scan_sigmet", "netcdf_classic.bz2", bzip2_of(NETCDF, "unwrap it into a file and use scan_cfradial1")),
    ("read_cfradial1", "netcdf4.gz", gzip_of(NETCDF, "unwrap it into a file and use read_cfradial1")),
    ("scan_cfradial1", "netcdf_classic.bz2", bzip2_of(NETCDF, "unwrap it into a file and use scan_cfradial1")),
    ("read_nexrad_chunks", "netcdf4.bz2", bzip2_of(NETCDF, "unwrap it into a file and use read_cfradial1")),
    # Level III inside.
    ("scan_nexrad", "level3.gz", gzip_of(LEVEL3, "no function reads it")),
    ("read_sigmet_bytes", "level3_nids.bz2", bzip2_of(LEVEL3, "no function reads it")),
    ("read_cfradial1", "level3.bz2", bzip2_of(LEVEL3, "no function reads it")),
    # Nothing known inside (text, nothing at all, another wrapper): only that it is compressed.
    ("read_nexrad", "text.gz",
     "the input is gzip-compressed: unwrap it first, e.g. read_nexrad_bytes(gzip.decompress(data))"),
    ("scan_nexrad_bytes", "text.bz2",
     "the input is bzip2-compressed: unwrap it first, e.g. scan_nexrad_bytes(bz2.decompress(data))"),
    ("scan_nexrad_chunks", "text.bz2",
     "the input is bzip2-compressed: unwrap each chunk first, e.g. "
     "scan_nexrad_chunks([bz2.decompress(chunk) for chunk in chunks])"),
    ("scan_sigmet", "text.gz",
     "the input is gzip-compressed: unwrap it first, e.g. read_sigmet_bytes(gzip.decompress(data))"),
    ("scan_cfradial1", "text.gz", "the input is gzip-compressed: unwrap it into a file first"),
    ("read_sigmet_bytes", "text[:0].bz2",
     "the input is bzip2-compressed: unwrap it first, e.g. read_sigmet_bytes(bz2.decompress(data))"),
    ("read_nexrad_bytes", "level2.gz.gz",
     "the input is gzip-compressed: unwrap it first, e.g. read_nexrad_bytes(gzip.decompress(data))"),
    ("read_cfradial1", "level2.bz2.gz", "the input is gzip-compressed: unwrap it into a file first"),
    # A stream cut before its first bytes come out.
    ("read_nexrad_bytes", "level2.bz2[:1000]",
     "the input is bzip2-compressed: unwrap it first, e.g. read_nexrad_bytes(bz2.decompress(data))"),
    ("read_sigmet", "level2.gz[:40]",
     "the input is gzip-compressed: unwrap it first, e.g. read_sigmet_bytes(gzip.decompress(data))"),
])
def test_a_compressed_input_names_what_is_inside(call_with, input_data, function, name, hint):
    error = call_with(function, name)
    assert type(error) is RuntimeError
    assert str(error) == PREFIXES[function] + refusal_at_the_start(function, input_data(name)) + "; " + hint


def test_a_named_compressed_level2_volume_reads_as_advised(input_data):
    data = input_data("level2.gz")
    error = raised(lambda: _vorlan.read_sigmet_bytes(data))
    assert str(error).endswith("use read_nexrad_bytes(gzip.decompress(data))")
    assert _vorlan.read_nexrad_bytes(gzip.decompress(data)).num_sweeps > 0


EMPTY = {
    "nexrad": "Decode error: unsupported NEXRAD record format (LDM expected; CTM not yet supported)",
    "sigmet": "Malformed record at offset 0: file too short for STRUCTURE_HEADER",
    "cfradial1": NETCDF_UNKNOWN,
}


@pytest.mark.parametrize("function", FUNCTIONS)
def test_an_empty_input_is_named(call_with, function):
    error = call_with(function, "text[:0]")
    assert type(error) is RuntimeError
    display = next(text for format, text in EMPTY.items() if format in function)
    assert str(error) == PREFIXES[function] + display + "; the input is empty"


@pytest.mark.parametrize("function", ["read_nexrad_chunks", "scan_nexrad_chunks"])
def test_an_empty_chunk_list_keeps_its_own_error(function):
    error = raised(lambda: getattr(_vorlan, function)([]))
    assert type(error) is ValueError
    assert str(error) == ("Invalid NEXRAD chunk list: empty chunk list \u2014 pass the volume's chunks in scan order "
                          "(S, I01.., E)")


@pytest.mark.parametrize("function", FUNCTIONS)
def test_an_input_of_no_known_format_is_named(call_with, function):
    error = call_with(function, "text")
    assert type(error) is RuntimeError
    assert str(error) == PREFIXES[function] + refusal_at_the_start(function, TEXT) + "; " + NO_KNOWN_FORMAT


@pytest.mark.parametrize("function, argument, display", [
    ("read_nexrad_bytes", b"\0\0\0\x10not bzip2", level2_eof(20, 13)),
    ("scan_nexrad_bytes", b"abc", EMPTY["nexrad"]),
    ("read_sigmet_bytes", b"\x17", EMPTY["sigmet"]),
    ("read_nexrad_chunks", [b"\0\0\0\x10", b"not bzip2"], level2_eof(20, 13)),
])
def test_a_short_or_unknown_head_is_named(function, argument, display):
    error = raised(lambda: getattr(_vorlan, function)(argument))
    assert str(error) == PREFIXES[function] + display + "; " + NO_KNOWN_FORMAT


@pytest.fixture
def user_block_netcdf(datafile, tmp_path):
    """A netCDF-4 file behind a 512-byte user block, cut short: no sniffer knows its head, yet the netCDF library
    opens it before failing."""
    path = tmp_path / "user_block.nc"
    path.write_bytes((bytes(512) + datafile(FILES["netcdf4"]).read_bytes())[:20000])
    return str(path)


@pytest.mark.parametrize("function, name, display", [
    ("read_sigmet", "sigmet_product", "Invalid file format: expected INGEST_HEADER (id=23) at offset 6144, got id=-1"),
    ("read_sigmet_bytes", "sigmet[:3000]", "Malformed record at offset 6144: INGEST_HEADER does not fit in file"),
    ("read_cfradial1", "netcdf_classic", "Missing required variable: latitude"),
    ("scan_cfradial1", "netcdf_classic", "Missing required variable: latitude"),
    ("read_nexrad", "level2[:1000]", "Decode error: unexpected EOF at offset 24: needed 12531 bytes, 976 available"),
    ("scan_nexrad_bytes", "level2[:59143]",
     "Decode error: unexpected EOF at offset 12555: needed 105731 bytes, 46588 available"),
    ("scan_nexrad_chunks", "level2_chunk[:100]",
     "Decode error: unexpected EOF at offset 24: needed 2310 bytes, 76 available"),
])
def test_a_failure_on_the_functions_own_format_says_nothing_more(call_with, function, name, display):
    assert str(call_with(function, name)) == PREFIXES[function] + display


@pytest.mark.parametrize("function", ["read_cfradial1", "scan_cfradial1"])
def test_a_netcdf_file_the_library_opens_is_not_called_unknown(user_block_netcdf, function):
    assert str(raised(lambda: getattr(_vorlan, function)(user_block_netcdf))) == (
        PREFIXES[function] + "NetCDF error: NetCDF: HDF error")


def test_an_input_that_cannot_be_read_says_nothing_more():
    assert str(raised(lambda: _vorlan.read_nexrad("/nonexistent/volume.ar2v"))) == (
        PREFIXES["read_nexrad"] + "I/O error: No such file or directory (os error 2)")
