"""Shared fixtures: the recorded radar files (VORLAN_TESTDATA, else ../shared/testdata)."""

import gzip
import os
import pathlib

import pytest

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
