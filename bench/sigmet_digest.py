"""A digest of everything the SIGMET reads of _vorlan give, to show that a change reads nothing differently.

Usage: python bench/sigmet_digest.py > DIGEST.txt, before and after a change, then diff.
One line per input and path (read_sigmet, read_sigmet_bytes, scan_sigmet): a hash of every
grid's bytes, coordinate, attribute and metadata field, or the error text where the read
fails. Inputs: every SIGMET file of the test data (VORLAN_TESTDATA, default
../shared/testdata) and of ../shared/bad-input, and copies of them cut short or with bytes
changed (fixed seeds, so both runs read the same copies).
"""
import hashlib
import os
import pathlib
import random
import sys

import numpy as np

import _vorlan

ROOT = pathlib.Path(__file__).resolve().parents[1]
TD = os.path.join(os.environ.get("VORLAN_TESTDATA", str(ROOT.parent / "shared" / "testdata")), "sigmet")
BAD = str(ROOT.parent / "shared" / "bad-input")

def h(*parts):
    m = hashlib.sha256()
    for p in parts:
        m.update(p if isinstance(p, bytes) else repr(p).encode())
    return m.hexdigest()[:16]

def attrs(obj):
    if obj is None: return None
    return {n: repr(getattr(obj, n)) for n in dir(obj) if not n.startswith("_")}

def meta(md):
    out = {}
    for n in dir(md):
        if n.startswith("_"): continue
        v = getattr(md, n)
        if n in ("sigmet_attrs", "nexrad_attrs"): v = attrs(v)
        out[n] = repr(v)
    return out

def sweep_digest(s):
    parts = []
    for n in ("sweep_number", "fixed_angle", "sweep_mode", "prt_mode", "follow_mode", "is_complete", "num_rays", "num_gates"):
        parts.append((n, repr(getattr(s, n))))
    parts.append(("sigmet_attrs", attrs(s.sigmet_attrs)))
    for n in ("azimuth", "elevation", "time", "range"):
        a = np.asarray(getattr(s, n)); parts.append((n, a.dtype.str, a.shape, h(a.tobytes())))
    for name in s.moment_names():
        m = s.get_moment(name); d = m.data()
        parts.append((name, m.units, m.standard_name, m.long_name, repr(m.fill_value), m.scale_factor, m.add_offset, d.dtype.str, d.shape, h(d.tobytes())))
    return h(parts)

def volume_digest(v):
    return h(meta(v.metadata), repr(v.incomplete_sweeps), v.num_sweeps, [sweep_digest(v.get_sweep(i)) for i in range(v.num_sweeps)])

def attempt(f):
    try: return f()
    except Exception as e: return "ERR " + type(e).__name__ + ": " + str(e)

def cases():
    for name in sorted(os.listdir(TD)):
        if name.endswith(".gz"): continue
        yield name, os.path.join(TD, name)
    for name in sorted(os.listdir(BAD)):
        if name.startswith("sigmet"): yield name, os.path.join(BAD, name)

def mutations(data, seed):
    rng = random.Random(seed)
    n = len(data)
    cuts = sorted(set([n - 1, n - 2, n - 3, n - 100, n // 2, n // 2 + 1, n // 3, 6144 * 2 + 13, 6144 * 3, 6144 * 3 + 12, 6144 * 3 + 6, 6144*4-1] + [rng.randrange(6144, n) for _ in range(40)]))
    for c in cuts:
        if 0 < c < n: yield "cut%d" % c, data[:c]
    for k in range(60):
        b = bytearray(data)
        for _ in range(rng.choice([1, 2, 8])):
            p = rng.randrange(6144, n); b[p] = rng.randrange(256)
        yield "flip%d" % k, bytes(b)

def main():
    """Prints the digest lines."""
    lines = []
    for name, path in cases():
        data = open(path, "rb").read()
        lines.append("%s read %s" % (name, attempt(lambda: volume_digest(_vorlan.read_sigmet(path)))))
        lines.append("%s bytes %s" % (name, attempt(lambda: volume_digest(_vorlan.read_sigmet_bytes(data)))))
        lines.append("%s scan %s" % (name, attempt(lambda: h(meta(_vorlan.scan_sigmet(path))))))
        if name.startswith("sigmet-grid-bomb"): continue
        for label, mutated in mutations(data, name):
            lines.append("%s %s bytes %s" % (name, label, attempt(lambda: volume_digest(_vorlan.read_sigmet_bytes(mutated)))))
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
