"""Arguments that are not what a call expects: special files given as paths, sequences that lie about their length,
arguments too large to convert, velocity grids without gates. Each call must end at once, with a clear error and
bounded memory; memory and hangs are checked in a fresh interpreter (fresh_process.py)."""

import json
import os
import socket
import subprocess
import sys

import pytest

import _vorlan
from binding_helpers import raised
from fresh_process import run_isolated


PATH_FUNCTIONS = [
    ("read_nexrad", "Failed to read NEXRAD file: "),
    ("scan_nexrad", "Failed to scan NEXRAD file: "),
    ("read_sigmet", "Failed to read Sigmet file: "),
    ("scan_sigmet", "Failed to scan Sigmet file: "),
    ("read_cfradial1", "Failed to read file: "),
    ("scan_cfradial1", "Failed to scan file: "),
]


def assert_refused_as_special(path, kind):
    """Every path function refuses `path` as the special file `kind` is, and no backend claims it."""
    for function, prefix in PATH_FUNCTIONS:
        result = run_isolated(f"_vorlan.{function}(arg)", path)
        assert result["outcome"] == f"RuntimeError: {prefix}I/O error: not a regular file ({kind})", function
    result = run_isolated("_vorlan.auto_backend_name(arg)", path)
    assert result["outcome"] == (f"RuntimeError: No backend matched: Invalid file format: No backend found for "
                                 f"file: {path}")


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
    assert_refused_as_special(fifo if device == "fifo" else device, kind)


def test_a_socket_is_refused_at_once(tmp_path):
    # The system refuses to open a socket (ENXIO, "No such device or address"); it is named as the other special
    # files are, and must not block either.
    path = tmp_path / "volume"
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(str(path))
    try:
        assert_refused_as_special(path, "a socket")
    finally:
        listener.close()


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
from test_bad_input_arguments import LyingLength, HEADER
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


@pytest.mark.parametrize("rays", [2 * 10**8, 2**40])
def test_an_empty_velocity_grid_takes_no_memory_for_its_rays(rays):
    # Zero gates per ray: NumPy holds no byte, but the per-ray lists once took 3 GB for 2e8 rays, and 2**40
    # raised MemoryError.
    call = (f"_vorlan.dealias_region_based(np.zeros(({rays}, 0), np.float32), np.zeros(({rays}, 0), bool), 10.0, "
            "True)")
    result = run_isolated(call, "-")
    assert result["outcome"] == "ok"
