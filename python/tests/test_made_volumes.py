"""Volumes a radar could record, made from the test data (made_volumes.py): echoes only near the site, no echo at
all, the largest scan strategy with nothing in it. They pack into a fraction of the bytes of the files they come
from and must read as those do: nothing refused, every gate within the range as recorded, every gate beyond it
below threshold."""

import functools

import numpy as np
import pytest

import _vorlan
import made_volumes
from binding_helpers import CHUNKS, assert_same_metadata, differences, digest

VOLUMES = ["nexrad-level2/KLOT20220317_000842_V06", "nexrad-level2/KLBB20160601_150025_V06",
           "nexrad-level2/unwrapped/TDAL20191021021543V08.raw",
           "nexrad-level2/example_nexrad_archive_msg31_compressed.ar2v", "nexrad-level2/KJKL_20240227_102059"]
CHUNK_SETS = [CHUNKS, "nexrad-level2-chunks/netbymatt-230", "nexrad-level2-chunks/Level2_KLBB_single_chunk"]
RANGES_KM = [0, 9, 18, 60]
POLICIES = ["keep", "drop", "pad"]


@pytest.fixture(scope="session")
def made(datafile):
    """made(relative, range_km) -> the volume or chunk list at `relative` with its gates zeroed beyond `range_km`,
    built once a session."""
    @functools.cache
    def build(relative, range_km):
        path = datafile(relative)
        if path.is_dir():
            return made_volumes.zeroed_chunks([p.read_bytes() for p in sorted(path.iterdir())], range_km)
        if relative.startswith("nexrad-level2-chunks/"):
            return made_volumes.zeroed_chunks([path.read_bytes()], range_km)
        return made_volumes.zeroed(path.read_bytes(), range_km)
    return build


def assert_made_from(made, read_real, expected):
    """The volume `made` is the one read_real() reads in everything but its grids, each of which is
    expected(range axis, grid read)."""
    volume, wanted_grids = read_real(), []
    for index in range(volume.num_sweeps):
        sweep = volume.get_sweep(index)
        axis = np.asarray(sweep.range)
        wanted_grids.append({name: digest(expected(axis, sweep.get_moment(name).data()))
                             for name in sweep.moment_names()})
    wanted = digest(read_real())
    for sweep, grids in zip(wanted["sweeps"], wanted_grids):
        for name, grid in grids.items():
            sweep["moments"][name]["data"] = grid
    found = differences(digest(made), wanted)
    assert not found, f"differ at {found[:5]}"


def zeroed_beyond(range_km):
    """Grids whose gates beyond `range_km` are below threshold."""
    return lambda axis, grid: np.where(axis > range_km * 1000, np.float32(np.nan), grid)


@pytest.mark.parametrize("range_km", RANGES_KM)
@pytest.mark.parametrize("relative", VOLUMES)
def test_a_volume_zeroed_beyond_a_range_reads_as_recorded(made, datafile, tmp_path, relative, range_km):
    data = made(relative, range_km)
    real = datafile(relative)
    path = tmp_path / real.name
    path.write_bytes(data)
    for policy in POLICIES:
        assert_made_from(_vorlan.read_nexrad(str(path), incomplete_sweep=policy),
                         lambda: _vorlan.read_nexrad(str(real), incomplete_sweep=policy), zeroed_beyond(range_km))
    assert_made_from(_vorlan.read_nexrad_bytes(data), lambda: _vorlan.read_nexrad_bytes(real.read_bytes()),
                     zeroed_beyond(range_km))
    assert_same_metadata(_vorlan.scan_nexrad(str(path)), _vorlan.scan_nexrad(str(real)))
    assert_same_metadata(_vorlan.scan_nexrad_bytes(data), _vorlan.scan_nexrad_bytes(real.read_bytes()))


def real_chunks(datafile, relative):
    path = datafile(relative)
    return [p.read_bytes() for p in sorted(path.iterdir())] if path.is_dir() else [path.read_bytes()]


@pytest.mark.parametrize("range_km", [0, 18])
@pytest.mark.parametrize("relative", CHUNK_SETS)
def test_chunks_zeroed_beyond_a_range_read_as_recorded(made, datafile, relative, range_km):
    chunks, real = made(relative, range_km), real_chunks(datafile, relative)
    for policy in POLICIES:
        assert_made_from(_vorlan.read_nexrad_chunks(chunks, incomplete_sweep=policy),
                         lambda: _vorlan.read_nexrad_chunks(real, incomplete_sweep=policy), zeroed_beyond(range_km))
    assert_same_metadata(_vorlan.scan_nexrad_chunks(chunks), _vorlan.scan_nexrad_chunks(real))


@pytest.mark.parametrize("range_km", [0, 18])
def test_the_per_moment_functions_decode_a_zeroed_span(made, datafile, range_km):
    # KLOT 2026-03-28 chunks 2-7: the first elevation's surveillance records, gates 250 m apart from 2.125 km.
    span = b"".join(made(CHUNKS, range_km)[2:8])
    real = b"".join(real_chunks(datafile, CHUNKS)[2:8])
    words = _vorlan.decode_nexrad_sweep_moment(span, "REF", (720, 1840), np.uint8)
    recorded = _vorlan.decode_nexrad_sweep_moment(real, "REF", (720, 1840), np.uint8)
    kept = max(0, (range_km * 1000 - 2125) // 250 + 1)
    np.testing.assert_array_equal(words[:, :kept], recorded[:, :kept])
    assert not words[:, kept:].any() and recorded[:, kept:].any()
    np.testing.assert_equal(_vorlan.nexrad_sweep_moment_encoding(span), _vorlan.nexrad_sweep_moment_encoding(real))


# The echo-free KLOT20220317 (split cuts at 0.5, 0.9 and 1.3 deg, then 1.8 to 6.4 deg), then its 0.5 deg pair
# three more times and its other sweeps again: 28 sweeps, a little more than the largest scan strategy (VCP 215
# with three more 0.5 deg cuts) would hold.
LARGEST_ORDER = [*range(12), 0, 1, 0, 1, 0, 1, *range(2, 12)]
LARGEST_CELLS = 105_477_120


@pytest.fixture(scope="session")
def largest_echo_free(made, tmp_path_factory):
    path = tmp_path_factory.mktemp("made-level2") / "largest-echo-free"
    path.write_bytes(made_volumes.sweeps_in_order(made(VOLUMES[0], 0), LARGEST_ORDER))
    return path


@pytest.mark.parametrize("policy", POLICIES)
def test_the_largest_scan_strategy_with_no_echo_reads(largest_echo_free, policy):
    assert largest_echo_free.stat().st_size < 600_000
    volume = _vorlan.read_nexrad(str(largest_echo_free), incomplete_sweep=policy)
    assert volume.num_sweeps == len(LARGEST_ORDER)
    cells = 0
    for index in range(volume.num_sweeps):
        sweep = volume.get_sweep(index)
        for name in sweep.moment_names():
            data = sweep.get_moment(name).data()
            assert np.isnan(data).all()
            cells += data.size
    assert cells == LARGEST_CELLS


@pytest.mark.parametrize("name", ["nexrad-clear-air-18km.ar2v", "nexrad-no-echo.ar2v"])
def test_the_ready_made_echo_free_volumes_are_those_made_here(made, bad_input, name):
    range_km = 18 if "18km" in name else 0
    assert bad_input(name).read_bytes() == made(VOLUMES[0], range_km)


def test_padding_a_volume_of_three_broken_sweeps_reads(bad_input):
    # One radial's elevation number changed leaves three sweeps incomplete: drop reads none of them.
    path = str(bad_input("nexrad-pad-one-changed-elevation-number.ar2v"))
    kept = _vorlan.read_nexrad(path, incomplete_sweep="keep")
    padded = _vorlan.read_nexrad(path, incomplete_sweep="pad")
    assert padded.num_sweeps == kept.num_sweeps == 3
    assert _vorlan.read_nexrad(path, incomplete_sweep="drop").num_sweeps == 0
    for index in range(padded.num_sweeps):
        pad, keep = padded.get_sweep(index), kept.get_sweep(index)
        assert pad.num_rays in (360, 720) and pad.num_rays >= keep.num_rays, (index, keep.num_rays)


@pytest.mark.parametrize("name", ["SUR210819000227.RAWKPJV", "cor-main131125105503.RAW2049",
                                  "example_sigmet_ppi.sigmet", "example_sigmet_rhi.sigmet"])
def test_a_sigmet_volume_whose_rays_hold_only_zeros_reads_as_recorded(datafile, tmp_path, name):
    real = datafile(f"sigmet/{name}")
    data = made_volumes.sigmet_without_data(real.read_bytes())
    path = tmp_path / name
    path.write_bytes(data)
    def no_data(axis, grid):
        # Every bin holds the grid's own NaN for no data, bit for bit (RHOHV's is negative).
        missing = grid[np.isnan(grid)]
        return np.full_like(grid, missing[0] if missing.size else np.nan)
    assert_made_from(_vorlan.read_sigmet(str(path)), lambda: _vorlan.read_sigmet(str(real)), no_data)
    assert_made_from(_vorlan.read_sigmet_bytes(data), lambda: _vorlan.read_sigmet_bytes(real.read_bytes()), no_data)
    assert_same_metadata(_vorlan.scan_sigmet(str(path)), _vorlan.scan_sigmet(str(real)))
