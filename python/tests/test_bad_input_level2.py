"""Crafted Level II input that once took gigabytes or many times its size: each call must end at once, with a clear
error or the volume it holds, in bounded memory. Each runs in a fresh interpreter (fresh_process.py)."""

import pytest

import _vorlan
import crafted_level2
from bad_input_cases import BOUND_REFUSED, TINY_RADIALS_REFUSED, LEVEL2_BUDGET_CASES, read_or_refused
from binding_helpers import CHUNKS, differences, digest
from fresh_process import PEAK_LIMIT_MIB, held_mib, run_isolated


@pytest.mark.parametrize("call, as_bytes, prefix", [
    ("_vorlan.read_nexrad(arg)", False, "Failed to read NEXRAD file: "),
    ("_vorlan.read_nexrad_bytes(arg)", True, "Failed to read NEXRAD bytes: "),
])
def test_a_bzip2_bomb_stops_at_the_record_bound(bad_input, call, as_bytes, prefix):
    # Four records of 786 bytes that each inflate to 1 GiB of zeros.
    result = run_isolated(call, bad_input("nexrad-bzip2-bomb.ar2v"), as_bytes)
    outcome = result["outcome"]
    assert outcome.startswith("RuntimeError: " + prefix + "Decode error: bzip2 decompression failed at record offset ")
    assert outcome.endswith(": decompressed record exceeds 8388608 bytes")
    assert result["peak_mib"] <= PEAK_LIMIT_MIB


@pytest.mark.parametrize("threads", [1, 8])
@pytest.mark.parametrize("name, call, as_bytes, refusal", LEVEL2_BUDGET_CASES)
def test_level2_memory_follows_the_input(crafted, threads, name, call, as_bytes, refusal):
    result = run_isolated(call, crafted[name], as_bytes, threads)
    if refusal is None:
        assert result["outcome"] == "ok"
    else:
        assert result["outcome"].startswith("RuntimeError: ") and refusal in result["outcome"], result["outcome"]
    assert result["peak_mib"] <= PEAK_LIMIT_MIB


# Every whole-volume call over the volume of 6.6 million empty records: each record once kept about 500 bytes.
EMPTY_RECORDS_CALLS = [("_vorlan.read_nexrad(arg)", False), ("_vorlan.scan_nexrad(arg)", False),
                       ("_vorlan.read_nexrad(arg, incomplete_sweep='pad')", False),
                       ("_vorlan.read_nexrad_bytes(arg)", True), ("_vorlan.scan_nexrad_bytes(arg)", True),
                       ("_vorlan.read_nexrad_chunks([arg])", True), ("_vorlan.scan_nexrad_chunks([arg])", True)]


# What a call may take beyond what the content of its input is charged: the 8 MiB that a call of the C++ tests may
# keep uncharged, and room for the spread of a fresh process's peak on eight workers (up to 11 MiB over the real
# volume's, input aside, seen). Keeping every record's span at once takes 140-160 MiB more.
UNCHARGED_MIB = 32


@pytest.mark.parametrize("threads", [1, 8])
@pytest.mark.parametrize("call, as_bytes", EMPTY_RECORDS_CALLS)
def test_records_that_hold_nothing_cost_nothing(empty_records_volume, datafile, call, as_bytes, threads):
    # Records that hold nothing are charged nothing: the call takes what it takes on the real volume, with the
    # larger input held in place of the real one.
    real = datafile("nexrad-level2/KLBB20160601_150025_V06")
    result = run_isolated(call, empty_records_volume, as_bytes, threads)
    assert result["outcome"] == "ok"
    on_real = run_isolated(call, real, as_bytes, threads)["peak_mib"]
    limit = on_real - held_mib(real, as_bytes) + held_mib(empty_records_volume, as_bytes) + UNCHARGED_MIB
    assert result["peak_mib"] <= limit, (result["peak_mib"], on_real)


def test_records_that_hold_nothing_leave_the_volume_as_it_is(empty_records_volume, datafile):
    real = str(datafile("nexrad-level2/KLBB20160601_150025_V06"))
    for read in (_vorlan.read_nexrad, _vorlan.scan_nexrad):
        found = differences(digest(read(str(empty_records_volume))), digest(read(real)))
        assert not found, f"{read.__name__} differs at {found[:5]}"


@pytest.fixture(scope="session")
def one_gate_sweep_files(tmp_path_factory, datafile):
    """Archives of one-radial, one-gate sweeps, 32,768 to a record of 5.6 KB, 200 KB each: records -> path."""
    folder = tmp_path_factory.mktemp("one-gate-sweeps")
    volume = datafile("nexrad-level2/KLOT20220317_000842_V06").read_bytes()
    files = {}
    for records in (8, 12, 16, 24, 26, 50):
        files[records] = folder / f"{records}-records"
        files[records].write_bytes(crafted_level2.one_gate_sweeps(volume, records))
    return files


@pytest.mark.parametrize("threads", [1, 8])
@pytest.mark.parametrize("records, call, as_bytes, outcome", [
    # About 2.5 KB a built sweep and 1 KB a decoded one, each charged only its radial and its one-cell grid: 24
    # records once read in 1.9 GB, 50 scanned in 1.7 GB. With every list charged as it grows, and what the records
    # inflate to, 8 records still read and 16 still scan.
    (8, "_vorlan.read_nexrad(arg)", False, "ok"),
    (12, "_vorlan.read_nexrad(arg)", False, "built sweep ("),
    (24, "_vorlan.read_nexrad(arg)", False, "decoded sweeps ("),
    (24, "_vorlan.read_nexrad_bytes(arg)", True, "decoded sweeps ("),
    (16, "_vorlan.scan_nexrad(arg)", False, "ok"),
    (26, "_vorlan.scan_nexrad(arg)", False, "sweep plan ("),
    (50, "_vorlan.scan_nexrad(arg)", False, "decoded radials ("),
    (50, "_vorlan.scan_nexrad_bytes(arg)", True, "decoded radials ("),
    (50, "_vorlan.read_nexrad(arg, incomplete_sweep='drop')", False, "decoded radials ("),
    (50, "_vorlan.read_nexrad(arg, incomplete_sweep='pad')", False, "decoded radials ("),
])
def test_what_every_sweep_keeps_is_charged(one_gate_sweep_files, interpreter_mib, threads, records, call, as_bytes,
                                          outcome):
    path = one_gate_sweep_files[records]
    result = run_isolated(call, path, as_bytes, threads)
    if outcome == "ok":
        assert result["outcome"] == "ok"
    else:
        assert BOUND_REFUSED in result["outcome"] and outcome in result["outcome"], result["outcome"]
    assert result["peak_mib"] <= interpreter_mib + held_mib(path, as_bytes) + PEAK_LIMIT_MIB, result["peak_mib"]


@pytest.fixture(scope="session")
def kept_but_once_uncharged(tmp_path_factory):
    """Inputs whose calls kept what was not charged: name -> path."""
    folder = tmp_path_factory.mktemp("kept-but-once-uncharged")
    files = {"wide one-radial sweeps": crafted_level2.wide_one_radial_sweeps(3250),
             "padded tiny radials": crafted_level2.records_of(crafted_level2.tiny_radial(), 1066, padding=200)}
    for name, data in files.items():
        files[name] = folder / name.replace(" ", "-")
        files[name].write_bytes(data)
    return files


@pytest.mark.parametrize("threads", [1, 8])
@pytest.mark.parametrize("name, call, as_bytes", [
    # 200 KB, where the bound meets its ceiling: 3,250 sweeps of one radial of 65,535 gates, whose range axes, each
    # as large as its grid, were not charged: 1,874 MiB.
    ("wide one-radial sweeps", "_vorlan.read_nexrad(arg)", False),
    ("wide one-radial sweeps", "_vorlan.read_nexrad_bytes(arg)", True),
    ("wide one-radial sweeps", "_vorlan.read_nexrad_chunks([arg])", True),
    # 290 KB: 89 million radials of one gate sorted by azimuth, whose order, the sort's buffer and the growth of
    # their list of azimuths were not charged: 1,497 MiB on one worker, 1,619 on eight.
    ("padded tiny radials",
     "_vorlan.decode_nexrad_sweep_moment(arg, 'REF', (89422476, 1), np.uint8, sort_by_azimuth=True)", True),
])
def test_what_a_call_keeps_is_charged(kept_but_once_uncharged, interpreter_mib, threads, name, call, as_bytes):
    path = kept_but_once_uncharged[name]
    result = run_isolated(call, path, as_bytes, threads)
    assert read_or_refused(result["outcome"]), result["outcome"]
    assert result["peak_mib"] <= interpreter_mib + held_mib(path, as_bytes) + PEAK_LIMIT_MIB, result["peak_mib"]


# (input, refused read, its scan): every grid of a read's sweeps is charged before the first is made, so a read
# that the bound refuses costs what its scan costs.
GRID_REFUSALS = [
    ("pad one-radial sweeps", "_vorlan.read_nexrad(arg, incomplete_sweep='pad')", "_vorlan.scan_nexrad(arg)"),
    ("one-radial sweeps", "_vorlan.read_nexrad(arg, incomplete_sweep='pad')", "_vorlan.scan_nexrad(arg)"),
    ("one-radial sweep chunks", "_vorlan.read_nexrad_chunks(arg, incomplete_sweep='pad')",
     "_vorlan.scan_nexrad_chunks(arg)"),
]


@pytest.mark.parametrize("threads", [1, 8])
@pytest.mark.parametrize("name, read, scan", GRID_REFUSALS)
def test_a_refused_read_costs_what_its_scan_costs(crafted, name, read, scan, threads):
    refused = run_isolated(read, crafted[name], threads=threads)
    assert BOUND_REFUSED in refused["outcome"], refused["outcome"]
    scanned = run_isolated(scan, crafted[name], threads=threads)
    assert scanned["outcome"] == "ok"
    assert refused["peak_mib"] <= 1.2 * scanned["peak_mib"] + 16, (refused["peak_mib"], scanned["peak_mib"])


@pytest.mark.parametrize("name, threads, call, refusal", [
    # 20 KB: 64 records of 300,000 messages of 28 bytes each, all once held by the walk of each worker's record
    # (2.2 GB with eight workers); now refused once what they inflate to passes the bound.
    ("tiny messages", 8, "_vorlan.decode_nexrad_sweep_moment(arg, 'REF', (720, 1840), 'u1')",
     "RuntimeError: Data conversion error: decompressed record (8388604 bytes) would take this read past its bound "
     "of 88211456 cells (67108864 + 1024 x 20608 input bytes, at most 268435456)"),
    # 72 KB: 1000 records of 84,000 radials of 100 bytes each, whose per-radial lists once took 3.5 GB, and which
    # inflate to 8 GB.
    ("tiny radials", 1, "_vorlan.nexrad_sweep_moment_encoding(arg)", TINY_RADIALS_REFUSED),
    ("tiny radials", 8, "_vorlan.nexrad_sweep_moment_encoding(arg)", TINY_RADIALS_REFUSED),
])
def test_per_moment_memory_follows_the_input(crafted, name, threads, call, refusal):
    result = run_isolated(call, crafted[name], True, threads)
    assert result["outcome"] == (refusal or "ok")
    assert result["peak_mib"] <= PEAK_LIMIT_MIB


@pytest.mark.parametrize("threads", [1, 8])
@pytest.mark.parametrize("call, outcome", [
    # Each record's rows, its slot and its place in the results were once kept, empty or not: 1.7 GB.
    ("_vorlan.decode_nexrad_sweep_moment(arg, 'REF', (5400, 1832), np.uint8)", "ok"),
    ("_vorlan.decode_nexrad_sweep_moment(arg, 'REF', (5400, 1832), np.uint8, sort_by_azimuth=True)", "ok"),
    ("_vorlan.decode_nexrad_sweep_moment(arg, 'REF', (100, 1832), np.uint8)",
     "MomentEncodingError: input holds 120 MSG_31 radials but the requested out_shape only has 100 rays — widen the "
     "ray dimension (vorlan never drops radials silently)"),
    # Once refused: every record's report was charged.
    ("_vorlan.nexrad_sweep_moment_encoding(arg)", "ok"),
])
def test_per_moment_calls_keep_nothing_for_empty_records(empty_records_volume, threads, call, outcome):
    result = run_isolated(call, empty_records_volume, True, threads)
    assert result["outcome"] == outcome
    assert result["peak_mib"] <= PEAK_LIMIT_MIB


def test_a_wide_legacy_gate_spacing_keeps_the_gate_index_axis(crafted):
    # 920 Doppler gates 32.767 km apart would spread over 30,000 cells of 1 km; each moment keeps its own gates.
    volume = _vorlan.read_nexrad(str(crafted["wide Doppler gates"]))
    widths = {len(volume.get_sweep(i).range) for i in range(volume.num_sweeps)}
    assert max(widths) == 920, widths


@pytest.fixture
def span_with_a_corrupt_record(datafile, tmp_path):
    """Six records of 120 radials each (elevation 1 of the KLOT chunks), the second one's bzip2 block damaged."""
    folder = datafile(CHUNKS)
    records = [bytearray((folder / f"20260328-201457-{number:03d}-I").read_bytes()) for number in range(2, 8)]
    records[1][14:16] = b"\x55\xaa"
    path = tmp_path / "span"
    path.write_bytes(b"".join(records))
    return path


@pytest.mark.parametrize("name, call, as_bytes, one_worker", [
    # Records at offsets 24 and 12555 corrupt: the first one's error was named in some runs, the second's in others.
    ("two bad records", "_vorlan.read_nexrad(arg, 'drop')", False,
     "RuntimeError: Failed to read NEXRAD file: Decode error: bzip2 decompression failed at record offset 24: "),
    # On 240 rows the records after the corrupt one, counted first, once refused the first record for the rows.
    ("corrupt span", "_vorlan.decode_nexrad_sweep_moment(arg, 'REF', (240, 1840), 'u1')", True,
     "RuntimeError: Decode error: bzip2 decompression failed at record offset "),
])
def test_a_failing_parallel_step_fails_as_on_one_worker(bad_input, span_with_a_corrupt_record, name, call, as_bytes,
                                                        one_worker):
    path = {"two bad records": bad_input("nexrad-two-bad-records-error-order.ar2v"),
            "corrupt span": span_with_a_corrupt_record}[name]
    expected = run_isolated(call, path, as_bytes, threads=1)["outcome"]
    assert expected.startswith(one_worker), expected
    outcomes = {run_isolated(call, path, as_bytes, threads=8)["outcome"] for _ in range(6)}
    assert outcomes == {expected}
