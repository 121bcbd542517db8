"""Crafted CfRadial1 input: classic headers the netCDF library once trusted, and small netCDF-4 files whose dimensions
claim millions of values never written. Each read must fail at once or keep within its own bound (64 Mi cells and
1024 per byte of the file). Each call runs in a fresh interpreter (fresh_process.py)."""

import os

import pytest

import _vorlan
import crafted_cfradial1
from bad_input_cases import BOUND_REFUSED, read_or_refused
from fresh_process import MIB, PEAK_LIMIT_MIB, run_isolated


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
        "sweeps on ray 0 with long attributes": lambda path: crafted_cfradial1.sweeps_on_ray_0(path, 200_000, 4096),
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
        assert result["outcome"].startswith(refusal) and BOUND_REFUSED in result["outcome"], result["outcome"]
    assert result["peak_mib"] <= cfradial1_bound_mib(path)


@pytest.mark.parametrize("threads", [1, 8])
def test_what_every_sweep_copies_of_a_moment_is_charged(crafted_netcdf4, threads):
    # 26 KB: 200,000 sweeps of the one ray, each once given its own copy of the moment's 12 KB of attributes:
    # 2,665 MiB in 11 s.
    path = crafted_netcdf4["sweeps on ray 0 with long attributes"]
    result = run_isolated("_vorlan.read_cfradial1(arg)", path, threads=threads)
    assert read_or_refused(result["outcome"]), result["outcome"]
    assert result["peak_mib"] <= cfradial1_bound_mib(path)
