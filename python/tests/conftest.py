"""Shared fixtures: the recorded radar files (VORLAN_TESTDATA, else ../shared/testdata), the crafted files beside
them, the Level II inputs crafted from them and the peak of a fresh interpreter."""

import gzip
import os
import pathlib

import pytest

import crafted_level2
from fresh_process import run_isolated

_ROOT = pathlib.Path(__file__).resolve().parents[2]


def _testdata_dir():
    env = os.environ.get("VORLAN_TESTDATA")
    path = pathlib.Path(env) if env else _ROOT.parent / "shared" / "testdata"
    return path if path.is_dir() else None


@pytest.fixture(scope="session")
def testdata():
    """The test-data folder; skips the test when it is missing."""
    path = _testdata_dir()
    if path is None:
        pytest.skip("test data folder not found (set VORLAN_TESTDATA)")
    return path


@pytest.fixture(scope="session")
def datafile(testdata):
    """datafile("nexrad-level2/KLBB20160601_150025_V06") -> path, skipping when absent."""

    def find(relative):
        path = testdata / relative
        if not path.exists():
            pytest.skip(f"test data file missing: {path}")
        return path

    return find


@pytest.fixture(scope="session")
def bad_input(testdata):
    """bad_input("sigmet-grid-bomb.raw") -> a crafted file of the bad-input folder beside the test data, skipping
    when absent."""

    def find(name):
        path = testdata.parent / "bad-input" / name
        if not path.exists():
            pytest.skip(f"bad-input file missing: {path}")
        return path

    return find


@pytest.fixture(scope="session")
def gunzipped():
    """gunzipped(path) -> the inflated bytes of a .gz file."""

    def inflate(path):
        with gzip.open(path, "rb") as f:
            return f.read()

    return inflate


@pytest.fixture(scope="session")
def crafted(tmp_path_factory, datafile, bad_input):
    """Level II inputs that once took many times their size, built from the test data into files."""
    folder = tmp_path_factory.mktemp("crafted-level2")

    def write(name, data):
        (folder / name).write_bytes(data)
        return folder / name

    volume = datafile("nexrad-level2/KLOT20220317_000842_V06").read_bytes()
    chunks = [path.read_bytes() for path in sorted(datafile("nexrad-level2-chunks/nexrad_chunks_KLOT").iterdir())]
    legacy = datafile("nexrad-level2/unwrapped/KLOT19950413_132143").read_bytes()
    tiny = bad_input("nexrad-tiny-radials-record.ar2v").read_bytes()
    return {
        "zeros": write("zeros", bytes(16 << 20)),
        "one-radial sweeps": write("one-radial-sweeps", crafted_level2.one_radial_sweeps(volume, 40)),
        "one-radial sweep chunks": [write(f"chunk-{i:03}", chunk) for i, chunk in
                                    enumerate(crafted_level2.one_radial_sweep_chunks(chunks, 40))],
        "copies of a radial": write("copies-of-a-radial", crafted_level2.copies_of_one_radial(tiny)),
        "wide Doppler gates": write("wide-doppler-gates", crafted_level2.wide_doppler_gates(legacy)),
        "tiny messages": write("tiny-messages", crafted_level2.records_of(crafted_level2.tiny_message(), 64)),
        "tiny radials": write("tiny-radials", crafted_level2.records_of(crafted_level2.tiny_radial(), 1000)),
        "pad one-radial sweeps": bad_input("nexrad-pad-one-radial-sweeps.ar2v"),
    }


@pytest.fixture(scope="session")
def empty_records_volume(tmp_path_factory, datafile):
    """KLBB20160601_150025_V06 with 6.6 million empty LDM records after its first, written once a session: 117 MiB
    that read as the real volume."""
    path = tmp_path_factory.mktemp("empty-records") / "KLBB20160601-empty-records"
    real = datafile("nexrad-level2/KLBB20160601_150025_V06")
    path.write_bytes(crafted_level2.empty_records_after_first(real.read_bytes()))
    return path


@pytest.fixture(scope="session")
def interpreter_mib():
    """The peak of a fresh interpreter that has imported the module and NumPy."""
    return run_isolated("None", "-")["peak_mib"]
