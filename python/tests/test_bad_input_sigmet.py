"""Crafted SIGMET input whose headers ask for gigabytes: each read must fail at once or read what the file holds, in
bounded memory, and a refused read must cost what its scan costs. Each call runs in a fresh interpreter
(fresh_process.py)."""

import pytest

import _vorlan
import crafted_sigmet
from bad_input_cases import BOUND_REFUSED
from fresh_process import PEAK_LIMIT_MIB, held_mib, run_isolated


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
    assert result["outcome"] == ("ok" if prefix is None else bound_refused(prefix, name, path.stat().st_size))
    assert result["peak_mib"] <= interpreter_mib + held_mib(path, as_bytes) + PEAK_LIMIT_MIB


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
    assert BOUND_REFUSED in read["outcome"], read["outcome"]
    assert read["peak_mib"] <= 1.2 * scan["peak_mib"] + 16
