"""The NEXRAD Level II inputs of the cross-check: every recorded file and chunk set.

Plain standard library, so every environment (the project's and the peers') reads the
same list. A case hands out its bytes already unwrapped (gzip/bzip2 undone in memory)
and, for chunk sets, the list of chunks in scan order.
"""

import bz2
import dataclasses
import gzip
import os
import pathlib

_ROOT = pathlib.Path(__file__).resolve().parents[2]


def testdata_dir():
    """The recorded radar files: VORLAN_TESTDATA, else ../shared/testdata beside the clone."""
    env = os.environ.get("VORLAN_TESTDATA")
    path = pathlib.Path(env) if env else _ROOT.parent / "shared" / "testdata"
    if not path.is_dir():
        raise SystemExit(f"test data folder not found: {path} (set VORLAN_TESTDATA)")
    return path


@dataclasses.dataclass(frozen=True)
class Case:
    name: str  # path relative to the test-data folder
    path: pathlib.Path
    kind: str  # "file", "gzip", "bzip2" or "chunks"

    def chunks(self):
        """The real-time chunks in scan order (a single chunk file is a list of one)."""
        if self.path.is_dir():
            return [p.read_bytes() for p in sorted(self.path.iterdir())]
        return [self.path.read_bytes()]

    def data(self):
        """The whole volume as one unwrapped byte string (chunks joined)."""
        if self.kind == "gzip":
            return gzip.decompress(self.path.read_bytes())
        if self.kind == "bzip2":
            return bz2.decompress(self.path.read_bytes())
        return b"".join(self.chunks())

    def xradar_input(self):
        """What xradar is handed: a plain file by path, a chunk set as its list of chunks, a
        gzip/bzip2 file as its unwrapped bytes (xradar does not unwrap them itself)."""
        if self.kind == "file":
            return str(self.path)
        return self.chunks() if self.kind == "chunks" else self.data()


def all_cases():
    """Every Level II file (wrapped ones too) and every chunk set, in a fixed order."""
    root = testdata_dir()
    cases = []
    for folder in ("nexrad-level2", "nexrad-level2/unwrapped"):
        for path in sorted((root / folder).iterdir()):
            if path.is_file():
                kind = {".gz": "gzip", ".bz2": "bzip2"}.get(path.suffix, "file")
                cases.append(Case(f"{folder}/{path.name}", path, kind))
    for path in sorted((root / "nexrad-level2-chunks").iterdir()):
        cases.append(Case(f"nexrad-level2-chunks/{path.name}", path, "chunks"))
    return cases
