"""Crafted input that once took gigabytes or hung the interpreter: each must fail at once, with a clear error and
bounded memory. Memory and hangs are checked in a fresh interpreter, so that a regression fails instead of
exhausting or blocking the test run."""

import json
import os
import socket
import subprocess
import sys

import pytest

import _vorlan
import crafted_cfradial1
import crafted_level2
import crafted_sigmet
from bad_input_cases import BOUND_REFUSED, LEVEL2_BUDGET_CASES
from binding_helpers import CHUNKS, differences, digest, raised

MIB = 1 << 20


# The most a read of crafted input may take, with any number of workers: its grids' fixed ceiling of 1 GiB, the
# input, and the workers' record buffers.
PEAK_LIMIT_MIB = 1536


# Runs `call` (a Python expression over _vorlan and the argument `arg`: a path, the bytes of a file or the bytes of
# several files as a chunk list) and prints the outcome, its notes and the peak resident memory of the interpreter as
# JSON.
CHILD = r"""
import json, os, sys
import numpy as np
import _vorlan
def peak_mib():
    # This interpreter's own high-water mark: ru_maxrss would also count the parent's memory at the fork.
    for line in open("/proc/self/status"):
        if line.startswith("VmHWM:"):
            return int(line.split()[1]) / 1024
arg = sys.argv[2]
if sys.argv[3] == "bytes":
    arg = open(arg, "rb").read()
elif sys.argv[3] == "chunks":
    arg = [open(path, "rb").read() for path in arg.split(os.pathsep)]
try:
    eval(sys.argv[1])
    outcome, notes = "ok", []
except BaseException as error:
    outcome, notes = f"{type(error).__name__}: {error}", getattr(error, "__notes__", [])
print(json.dumps({"outcome": outcome, "notes": notes,
                  "peak_mib": peak_mib()}))
"""


def run_isolated(call, arg, as_bytes=False, threads=None):
    """`arg` is a path, or a list of paths given as chunks."""
    form = "chunks" if isinstance(arg, list) else "bytes" if as_bytes else "path"
    arg = os.pathsep.join(map(str, arg)) if isinstance(arg, list) else str(arg)
    env = dict(os.environ, VORLAN_NUM_THREADS=str(threads)) if threads else None
    done = subprocess.run([sys.executable, "-c", CHILD, call, arg, form], capture_output=True, text=True,
                          timeout=120, env=env)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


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


GRID_BOMB_TEXT = ("Data conversion error: grid (32767, 8192) would take this read past its bound of 85983232 cells "
                  "(67108864 + 1024 x 18432 input bytes, at most 268435456)")


@pytest.fixture
def uncounted_grid_bomb(bad_input, tmp_path):
    """The SIGMET grid bomb with the count of rays written cleared in both data headers, so that only the read's
    budget bounds its grids."""
    data = bytearray(bad_input("sigmet-grid-bomb.raw").read_bytes())
    for header in range(2):
        at = 12288 + 12 + 76 * header + 32
        data[at:at + 2] = bytes(2)
    path = tmp_path / "uncounted-grid-bomb.raw"
    path.write_bytes(data)
    return path


@pytest.mark.parametrize("call, as_bytes, prefix", [
    ("_vorlan.read_sigmet(arg)", False, "Failed to read Sigmet file: "),
    ("_vorlan.read_sigmet_bytes(arg)", True, "Failed to read Sigmet bytes: "),
])
def test_header_sized_sigmet_grids_stop_at_the_reads_budget(uncounted_grid_bomb, call, as_bytes, prefix):
    # 18 KB whose headers ask for two grids of 32767 rays x 8192 bins.
    result = run_isolated(call, uncounted_grid_bomb, as_bytes)
    assert result["outcome"] == "RuntimeError: " + prefix + GRID_BOMB_TEXT
    assert result["peak_mib"] <= PEAK_LIMIT_MIB


def test_the_sigmet_grid_bomb_reads_the_rays_it_wrote_and_scans(bad_input):
    # Its headers count 20 rays written of the 32767 per 360 degrees they claim.
    sweep = _vorlan.read_sigmet(str(bad_input("sigmet-grid-bomb.raw"))).get_sweep(0)
    assert (len(sweep.azimuth), len(sweep.range)) == (20, 8192)
    metadata = _vorlan.scan_sigmet(str(bad_input("sigmet-grid-bomb.raw")))
    assert metadata.sweep_group_names


@pytest.mark.parametrize("name", ["sigmet-counted-sweep-trailing-empty.raw",
                                  "sigmet-counted-sweep-trailing-empty-record0.raw"])
def test_a_sweep_after_a_counted_sweeps_continuation_record_is_read(bad_input, name):
    # The first sweep counts 3 rays written; its empty fourth position lies in a continuation record, numbered
    # like the sweep or 0. The second sweep was dropped, or the continuation read as a sweep without rays.
    path = str(bad_input(name))
    volume = _vorlan.read_sigmet(path)
    first, second = volume.get_sweep(0), volume.get_sweep(1)
    assert (first.fixed_angle, second.fixed_angle) == (1.40625, 90.0)
    assert list(first.azimuth) == [22.5, 45.0, 67.5]
    assert len(second.azimuth) == 3
    assert _vorlan.scan_sigmet(path).sweep_fixed_angles == [1.40625, 90.0]


CFRADIAL1_PATH_CALLS = [
    ("_vorlan.scan_cfradial1(arg)", "Failed to scan file: "),
    ("_vorlan.read_cfradial1(arg)", "Failed to read file: "),
]


@pytest.mark.parametrize("call, prefix", CFRADIAL1_PATH_CALLS)
def test_classic_header_counts_are_bound_before_the_netcdf_library_allocates(bad_input, call, prefix):
    # 1,286 bytes whose header claims 1953066341 values for one attribute.
    result = run_isolated(call, bad_input("cfradial1-classic-header-oom.nc"))
    assert result["outcome"] == ("RuntimeError: " + prefix + "NetCDF error: classic netCDF header: number of values "
                                 "of global attribute 1 (1953066341) at byte 172 is more than the 1110 bytes left in "
                                 "the file can hold")
    assert result["peak_mib"] <= PEAK_LIMIT_MIB


@pytest.mark.parametrize("call, prefix", CFRADIAL1_PATH_CALLS)
def test_a_classic_variable_the_netcdf_library_cannot_size_is_refused(bad_input, call, prefix):
    # CDF-5 whose variable 7 has the type 12 (string), of no size in a classic file: the library ended the process.
    result = run_isolated(call, bad_input("cfradial1-classic-fpe.nc"))
    assert result["outcome"] == ("RuntimeError: " + prefix + "NetCDF error: classic netCDF header: the type of "
                                 "variable 7 (sweep_start_ray_index) at byte 3396 is the unknown type 12")
    assert _vorlan.auto_backend_name(str(bad_input("cfradial1-classic-fpe.nc"))) == "cfradial1"


@pytest.fixture(scope="session")
def crafted_netcdf4(tmp_path_factory):
    """CfRadial1 files of a few kilobytes whose netCDF-4 dimensions claim millions of values never written."""
    folder = tmp_path_factory.mktemp("crafted-cfradial1")
    files = {
        "many sweeps": lambda path: crafted_cfradial1.volume(path, 1 << 26, 1, 1),
        "a long time axis": lambda path: crafted_cfradial1.volume(path, 1, 1 << 27, 1, layout=[(0, 0)]),
        "sweeps sharing a long range": lambda path: crafted_cfradial1.volume(path, 300, 1, 1 << 20,
                                                                             layout=[(0, 0)] * 300),
        "many moments": lambda path: crafted_cfradial1.volume(path, 1, 1 << 18, 1, layout=[(0, 0)], moments=2000),
        "ragged rays far apart": lambda path: crafted_cfradial1.ragged_far_apart(path, 1 << 28),
    }
    paths = {}
    for name, write in files.items():
        paths[name] = folder / (name.replace(" ", "-") + ".nc")
        write(paths[name])
    return paths


def cfradial1_bound_mib(path):
    """The most memory a CfRadial1 read of `path` may hold: its budget of 64 Mi cells and 1024 per byte of the
    file, and the interpreter, within the limit of every crafted input."""
    cells = (64 << 20) + 1024 * os.path.getsize(path)
    return min(PEAK_LIMIT_MIB, cells * 4 / MIB + 128)


BOUND_TEXT = " would take this read past its bound of "


@pytest.mark.parametrize("name, call, refusal", [
    # 67 million sweeps: their numbers, angles and names once took 2.8 GB.
    ("many sweeps", "_vorlan.scan_cfradial1(arg)",
     "RuntimeError: Failed to scan file: Data conversion error: variable fixed_angle (536870912 bytes)"),
    ("many sweeps", "_vorlan.read_cfradial1(arg)",
     "RuntimeError: Failed to read file: Data conversion error: variable fixed_angle (536870912 bytes)"),
    # 134 million rays of time, azimuth and elevation: 2 GB.
    ("a long time axis", "_vorlan.read_cfradial1(arg)",
     "RuntimeError: Failed to read file: Data conversion error: variable time (1073741824 bytes)"),
    # 300 sweeps of one ray, each once given its own copy of a million-gate range axis: 1.2 GB.
    ("sweeps sharing a long range", "_vorlan.read_cfradial1(arg)",
     "RuntimeError: Failed to read file: Data conversion error: coordinates of sweep "),
    # 2000 moments of one-ray sweeps, each once read ahead into a block of a million cells: 2 GB.
    ("many moments", "_vorlan.read_cfradial1(arg)", None),
    # Two rays 268 million points apart, every point between them once read: 1 GB. Each keeps its own gate.
    ("ragged rays far apart",
     "_vorlan.read_cfradial1(arg).get_sweep(0).get_moment('DBZ').data().tolist() == [[7.0], [8.0]] or 1 / 0", None),
])
def test_cfradial1_memory_follows_the_file(crafted_netcdf4, name, call, refusal):
    path = crafted_netcdf4[name]
    result = run_isolated(call, path)
    if refusal is None:
        assert result["outcome"] == "ok"
    else:
        assert result["outcome"].startswith(refusal) and BOUND_TEXT in result["outcome"], result["outcome"]
    assert result["peak_mib"] <= cfradial1_bound_mib(path)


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


@pytest.mark.parametrize("threads", [1, 8])
@pytest.mark.parametrize("call, as_bytes", EMPTY_RECORDS_CALLS)
def test_records_that_hold_nothing_cost_nothing(empty_records_volume, call, as_bytes, threads):
    result = run_isolated(call, empty_records_volume, as_bytes, threads)
    assert result["outcome"] == "ok"
    # The interpreter, with the caller's bytes when it passes them; then the file read once, or one copy of them.
    before = run_isolated("None", empty_records_volume, as_bytes)["peak_mib"]
    input_mib = empty_records_volume.stat().st_size / MIB
    assert result["peak_mib"] <= before + input_mib + PEAK_LIMIT_MIB, (result["peak_mib"], before)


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
    for records in (12, 24, 26, 50):
        files[records] = folder / f"{records}-records"
        files[records].write_bytes(crafted_level2.one_gate_sweeps(volume, records))
    return files


@pytest.mark.parametrize("threads", [1, 8])
@pytest.mark.parametrize("records, call, as_bytes, outcome", [
    # About 2.5 KB a built sweep and 1 KB a decoded one, each charged only its radial and its one-cell grid: 24
    # records once read in 1.9 GB, 50 scanned in 1.7 GB.
    (12, "_vorlan.read_nexrad(arg)", False, "ok"),
    (24, "_vorlan.read_nexrad(arg)", False, "built sweep ("),
    (24, "_vorlan.read_nexrad_bytes(arg)", True, "built sweep ("),
    (26, "_vorlan.scan_nexrad(arg)", False, "ok"),
    (50, "_vorlan.scan_nexrad(arg)", False, "decoded sweeps ("),
    (50, "_vorlan.scan_nexrad_bytes(arg)", True, "decoded sweeps ("),
    (50, "_vorlan.read_nexrad(arg, incomplete_sweep='drop')", False, "decoded sweeps ("),
    (50, "_vorlan.read_nexrad(arg, incomplete_sweep='pad')", False, "decoded sweeps ("),
])
def test_what_every_sweep_keeps_is_charged(one_gate_sweep_files, interpreter_mib, threads, records, call, as_bytes,
                                          outcome):
    path = one_gate_sweep_files[records]
    result = run_isolated(call, path, as_bytes, threads)
    if outcome == "ok":
        assert result["outcome"] == "ok"
    else:
        assert BOUND_REFUSED in result["outcome"] and outcome in result["outcome"], result["outcome"]
    held_mib = (2 if as_bytes else 1) * path.stat().st_size / MIB
    assert result["peak_mib"] <= interpreter_mib + held_mib + PEAK_LIMIT_MIB, result["peak_mib"]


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


INFLATED_PAST_THE_BOUND = ("RuntimeError: Data conversion error: decompressed record (8388600 bytes) would take this "
                           "read past its bound of 140836864 cells (67108864 + 1024 x 72000 input bytes, at most "
                           "268435456)")


@pytest.mark.parametrize("name, threads, call, refusal", [
    # 20 KB: 64 records of 300,000 messages of 28 bytes each, all once held by the walk of each worker's record
    # (2.2 GB with eight workers).
    ("tiny messages", 8, "_vorlan.decode_nexrad_sweep_moment(arg, 'REF', (720, 1840), 'u1')", None),
    # 72 KB: 1000 records of 84,000 radials of 100 bytes each, whose per-radial lists once took 3.5 GB, and which
    # inflate to 8 GB.
    ("tiny radials", 1, "_vorlan.nexrad_sweep_moment_encoding(arg)", INFLATED_PAST_THE_BOUND),
    ("tiny radials", 8, "_vorlan.nexrad_sweep_moment_encoding(arg)", INFLATED_PAST_THE_BOUND),
])
def test_per_moment_memory_follows_the_input(crafted, name, threads, call, refusal):
    result = run_isolated(call, crafted[name], True, threads)
    assert result["outcome"] == (refusal or "ok")
    assert result["peak_mib"] <= PEAK_LIMIT_MIB


@pytest.fixture(scope="module")
def empty_records_volume(tmp_path_factory, datafile):
    """KLBB20160601_150025_V06 with 6.6 million empty LDM records after its first (123 MB)."""
    volume = datafile("nexrad-level2/KLBB20160601_150025_V06").read_bytes()
    path = tmp_path_factory.mktemp("empty-records") / "empty-records-after-first"
    path.write_bytes(crafted_level2.empty_records_after_first(volume))
    return path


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


@pytest.mark.parametrize("rays", [2 * 10**8, 2**40])
def test_an_empty_velocity_grid_takes_no_memory_for_its_rays(rays):
    # Zero gates per ray: NumPy holds no byte, but the per-ray lists once took 3 GB for 2e8 rays, and 2**40
    # raised MemoryError.
    call = (f"_vorlan.dealias_region_based(np.zeros(({rays}, 0), np.float32), np.zeros(({rays}, 0), bool), 10.0, "
            "True)")
    result = run_isolated(call, "-")
    assert result["outcome"] == "ok"


@pytest.fixture(scope="session")
def crafted_sigmet_files(tmp_path_factory, bad_input):
    """The bad-input file of 200 empty one-record sweeps and the variants made from it."""
    folder = tmp_path_factory.mktemp("crafted-sigmet")
    source = bad_input("sigmet-many-empty-sweeps.raw")
    files = {"many empty sweeps": source}
    for name, make in crafted_sigmet.VARIANTS.items():
        files[name] = folder / name.replace(" ", "-")
        files[name].write_bytes(make(source.read_bytes()))
    return files


SIGMET_CALLS = [("_vorlan.scan_sigmet(arg)", False), ("_vorlan.read_sigmet(arg)", False),
                ("_vorlan.read_sigmet_bytes(arg)", True)]


@pytest.mark.parametrize("threads", [1, 8])
@pytest.mark.parametrize("call, as_bytes", SIGMET_CALLS)
@pytest.mark.parametrize("name, read_refusal", [
    # Each sweep's headers declare 32,767 rays per 360 degrees and the 22 known data types; the walk once kept
    # 11.5 MiB per 6 KiB record, the scan too. Their grids pass the read's budget.
    ("many empty sweeps", BOUND_REFUSED),
    ("800 sweeps", BOUND_REFUSED),
    ("8192 bins", BOUND_REFUSED),
    ("one ray per sweep", BOUND_REFUSED),
    # Empty positions take no slot where the rays written are counted: no grid, only the coordinates of 32,767
    # empty slots per sweep.
    ("counted", None),
    ("1 bin", None),
    # Nothing to walk: every sweep ends at once, and only the coordinates of its empty slots are charged.
    ("4000 sweeps reading no word", "coordinates ("),
])
def test_sigmet_memory_follows_what_the_file_holds(crafted_sigmet_files, threads, call, as_bytes, name,
                                                    read_refusal):
    result = run_isolated(call, crafted_sigmet_files[name], as_bytes, threads)
    if read_refusal is None or "scan" in call:
        assert result["outcome"] == "ok"
    else:
        assert result["outcome"].startswith("RuntimeError: ") and read_refusal in result["outcome"], result["outcome"]
    assert result["peak_mib"] <= PEAK_LIMIT_MIB


@pytest.fixture(scope="session")
def empty_slot_sweep_files(tmp_path_factory, bad_input):
    """Files of sweeps of 32,767 empty ray slots, 67.6 KB each: name -> path."""
    folder = tmp_path_factory.mktemp("empty-slot-sweeps")
    data = bad_input("sigmet-many-empty-sweeps.raw").read_bytes()
    files = {}
    for name, (count, numbered) in {"2220 sweeps": (2220, True), "1600 sweeps, continuations 0": (1600, False),
                                    "1100 sweeps": (1100, True)}.items():
        files[name] = folder / f"{count}-sweeps.raw"
        files[name].write_bytes(crafted_sigmet.empty_slot_sweeps(data, count, numbered))
    return files


@pytest.fixture(scope="session")
def interpreter_mib():
    """The peak of a fresh interpreter that has imported the module and NumPy."""
    return run_isolated("None", "-")["peak_mib"]


# The charge that passes the bound: of the sweep whose coordinates or whose one-bin grid comes first past it.
REFUSED_CHARGE = {"2220 sweeps": "coordinates (786412 bytes)", "1600 sweeps, continuations 0": "coordinates (786412 bytes)"}


def bound_refused(prefix, name, input_bytes):
    return (f"RuntimeError: {prefix}Data conversion error: {REFUSED_CHARGE[name]} would take this read past its "
            f"bound of 268435456 cells (67108864 + 1024 x {input_bytes} input bytes, at most 268435456)")


@pytest.mark.parametrize("threads", [1, 8])
@pytest.mark.parametrize("name, call, as_bytes, prefix", [
    # The walk once kept every empty slot: 2,123 MiB to scan, 2,856-3,002 MiB before the reads were refused.
    ("2220 sweeps", "_vorlan.scan_sigmet(arg)", False, None),
    ("2220 sweeps", "_vorlan.read_sigmet(arg)", False, "Failed to read Sigmet file: "),
    ("2220 sweeps", "_vorlan.read_sigmet_bytes(arg)", True, "Failed to read Sigmet bytes: "),
    ("1600 sweeps, continuations 0", "_vorlan.read_sigmet(arg)", False, "Failed to read Sigmet file: "),
    ("1600 sweeps, continuations 0", "_vorlan.read_sigmet_bytes(arg)", True, "Failed to read Sigmet bytes: "),
    # Read once in 1,770 MiB.
    ("1100 sweeps", "_vorlan.read_sigmet(arg)", False, None),
    ("1100 sweeps", "_vorlan.read_sigmet_bytes(arg)", True, None),
])
def test_sigmet_memory_follows_the_file_at_any_size(empty_slot_sweep_files, interpreter_mib, threads, name, call,
                                                     as_bytes, prefix):
    path = empty_slot_sweep_files[name]
    result = run_isolated(call, path, as_bytes, threads)
    size = path.stat().st_size
    assert result["outcome"] == ("ok" if prefix is None else bound_refused(prefix, name, size))
    # The input once for a path; the caller's bytes and one copy of them.
    held_mib = (2 if as_bytes else 1) * size / MIB
    assert result["peak_mib"] <= interpreter_mib + held_mib + PEAK_LIMIT_MIB


@pytest.mark.parametrize("threads", [1, 8])
@pytest.mark.parametrize("name", ["sigmet-many-empty-sweeps.raw", "sigmet-three-sweeps-past-the-bound.raw",
                                  "2220 sweeps", "1600 sweeps, continuations 0"])
def test_a_refused_sigmet_read_costs_what_its_scan_costs(bad_input, empty_slot_sweep_files, threads, name):
    # The sizes of every grid are known once the sweeps are walked: the reads once built grids up to the bound
    # first (sigmet-many-empty-sweeps.raw: 1,034 MiB against a scan of 46).
    path = empty_slot_sweep_files.get(name) or bad_input(name)
    scan = run_isolated("_vorlan.scan_sigmet(arg)", path, threads=threads)
    read = run_isolated("_vorlan.read_sigmet(arg)", path, threads=threads)
    assert scan["outcome"] == "ok"
    assert BOUND_TEXT in read["outcome"], read["outcome"]
    assert read["peak_mib"] <= 1.2 * scan["peak_mib"] + 16


PATH_FUNCTIONS = [
    ("read_nexrad", "Failed to read NEXRAD file: "),
    ("scan_nexrad", "Failed to scan NEXRAD file: "),
    ("read_sigmet", "Failed to read Sigmet file: "),
    ("scan_sigmet", "Failed to scan Sigmet file: "),
    ("read_cfradial1", "Failed to read file: "),
    ("scan_cfradial1", "Failed to scan file: "),
]


@pytest.fixture
def fifo(tmp_path):
    path = tmp_path / "volume"
    os.mkfifo(path)
    return path


@pytest.mark.parametrize("device, kind", [("fifo", "a FIFO"), ("/dev/zero", "a character device"),
                                          ("/dev/urandom", "a character device")])
def test_fifos_and_devices_are_refused_at_once(fifo, device, kind):
    # Without the check a FIFO blocks the open forever (interpreter lock held) and a device is read until memory
    # runs out; the timeout of run_isolated turns such a regression into a failure.
    path = fifo if device == "fifo" else device
    for function, prefix in PATH_FUNCTIONS:
        result = run_isolated(f"_vorlan.{function}(arg)", path)
        assert result["outcome"] == f"RuntimeError: {prefix}I/O error: not a regular file ({kind})", function
    result = run_isolated("_vorlan.auto_backend_name(arg)", path)
    assert result["outcome"] == (f"RuntimeError: No backend matched: Invalid file format: No backend found for "
                                 f"file: {path}")


def test_a_socket_is_refused_at_once(tmp_path):
    # The system refuses to open a socket (ENXIO, "No such device or address"); it is named as the other special
    # files are, and must not block either.
    path = tmp_path / "volume"
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(str(path))
    try:
        for function, prefix in PATH_FUNCTIONS:
            result = run_isolated(f"_vorlan.{function}(arg)", path)
            assert result["outcome"] == f"RuntimeError: {prefix}I/O error: not a regular file (a socket)", function
        result = run_isolated("_vorlan.auto_backend_name(arg)", path)
        assert result["outcome"] == (f"RuntimeError: No backend matched: Invalid file format: No backend found for "
                                     f"file: {path}")
    finally:
        listener.close()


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


class LyingLength:
    """A sequence whose __len__ claims far more items than it yields."""

    def __init__(self, items, length):
        self.items, self.length = items, length

    def __len__(self):
        return self.length

    def __getitem__(self, index):
        return self.items[index]


HEADER = b"AR2V0006.123" + bytes(12)


@pytest.mark.parametrize("length", [10**8, 2**62])
def test_a_lying_len_is_only_a_hint(length):
    # Two volume headers: refused by the chunk-list check once both chunks have arrived.
    error = raised(lambda: _vorlan.read_nexrad_chunks(LyingLength([HEADER, HEADER], length)))
    assert type(error) is ValueError and str(error).startswith("Invalid NEXRAD chunk list: ")
    error = raised(lambda: _vorlan.scan_nexrad_chunks(LyingLength([LyingLength(list(HEADER), length)], length)))
    assert type(error) is RuntimeError and str(error).startswith("Failed to read NEXRAD chunks: ")
    error = raised(lambda: _vorlan.read_nexrad_bytes(LyingLength([65, 82, 50], length)))
    assert type(error) is RuntimeError and str(error).startswith("Failed to read NEXRAD bytes: ")


# Leaves `headroom` MiB of address space above what the interpreter holds once `setup` has run, then runs `call`.
LIMITED = r"""
import json, resource, sys
import _vorlan
from test_bad_input import LyingLength, HEADER
setup, call, headroom = sys.argv[1], sys.argv[2], int(sys.argv[3])
arg = eval(setup)
in_use = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (in_use + (headroom << 20), resource.RLIM_INFINITY))
try:
    eval(call)
    outcome, notes = "ok", []
except BaseException as error:
    outcome, notes = type(error).__name__, getattr(error, "__notes__", [])
print(json.dumps({"outcome": outcome, "notes": notes}))
"""


def run_limited(setup, call, headroom_mib):
    done = subprocess.run([sys.executable, "-c", LIMITED, setup, call, str(headroom_mib)], capture_output=True,
                          text=True, timeout=120, cwd=os.path.dirname(__file__))
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


def test_no_memory_reserved_for_a_claimed_length():
    # 10**8 claimed chunks once reserved 2.4 GB before the first one arrived.
    result = run_limited("LyingLength([HEADER, HEADER], 10**8)", "_vorlan.read_nexrad_chunks(arg)", 200)
    assert result == {"outcome": "ValueError", "notes": []}


def test_running_out_of_memory_while_converting_names_the_parameter():
    result = run_limited("bytes(300 << 20)", "_vorlan.read_nexrad_bytes(arg)", 100)
    assert result == {"outcome": "MemoryError", "notes": ["while processing 'data'"]}
    result = run_limited("[bytes(300 << 20)]", "_vorlan.scan_nexrad_chunks(arg)", 100)
    assert result == {"outcome": "MemoryError", "notes": ["while processing 'chunks'"]}
