"""A digest of everything the SIGMET reads of _vorlan give, to show that a change reads nothing differently.

Usage: python bench/sigmet_digest.py > DIGEST.txt, before and after a change, then diff.
One line per input and path (read_sigmet, read_sigmet_bytes, scan_sigmet): a hash of the
tests' bit-exact digest of what it returns (every grid, coordinate, attribute and metadata
field), or the error where the read fails. Inputs: every SIGMET file of the test data
(VORLAN_TESTDATA, default ../shared/testdata) and of ../shared/bad-input, and copies of them
cut short or with bytes changed (fixed seeds, so both runs read the same copies).
"""
import hashlib
import os
import pathlib
import random
import sys

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "python" / "tests"))

import _vorlan  # noqa: E402
from binding_helpers import digest  # noqa: E402

TESTDATA = pathlib.Path(os.environ.get("VORLAN_TESTDATA", str(ROOT.parent / "shared" / "testdata"))) / "sigmet"
BAD_INPUT = ROOT.parent / "shared" / "bad-input"
RECORD_BYTES = 6144


def short_hash(value):
    return hashlib.sha256(repr(digest(value)).encode()).hexdigest()[:16]


def outcome(read):
    try:
        return short_hash(read())
    except Exception as error:  # every refusal is part of the digest
        return f"ERR {type(error).__name__}: {error}"


def inputs():
    for path in sorted(TESTDATA.iterdir()):
        if path.suffix != ".gz":
            yield path
    yield from sorted(path for path in BAD_INPUT.iterdir() if path.name.startswith("sigmet"))


def damaged_copies(data, seed):
    """Copies cut at record edges, halves and random places, and copies with a few bytes changed."""
    rng = random.Random(seed)
    size = len(data)
    edges = [2 * RECORD_BYTES + 13, 3 * RECORD_BYTES, 3 * RECORD_BYTES + 6, 3 * RECORD_BYTES + 12, 4 * RECORD_BYTES - 1]
    cuts = {size - 1, size - 2, size - 3, size - 100, size // 2, size // 2 + 1, size // 3, *edges}
    cuts.update(rng.randrange(RECORD_BYTES, size) for _ in range(40))
    for cut in sorted(cuts):
        if 0 < cut < size:
            yield f"cut{cut}", data[:cut]
    for copy in range(60):
        changed = bytearray(data)
        for _ in range(rng.choice([1, 2, 8])):
            changed[rng.randrange(RECORD_BYTES, size)] = rng.randrange(256)
        yield f"flip{copy}", bytes(changed)


def main():
    lines = []
    for path in inputs():
        data = path.read_bytes()
        lines.append(f"{path.name} read {outcome(lambda: _vorlan.read_sigmet(str(path)))}")
        lines.append(f"{path.name} bytes {outcome(lambda: _vorlan.read_sigmet_bytes(data))}")
        lines.append(f"{path.name} scan {outcome(lambda: _vorlan.scan_sigmet(str(path)))}")
        if path.name.startswith("sigmet-grid-bomb"):
            continue
        for label, copy in damaged_copies(data, path.name):
            lines.append(f"{path.name} {label} bytes {outcome(lambda: _vorlan.read_sigmet_bytes(copy))}")
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
