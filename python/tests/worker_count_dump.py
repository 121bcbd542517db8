"""Reads every recorded file by every read and scan function of its format, and runs the per-moment functions on its
records and spans, then pickles the digest of each outcome (binding_helpers.digest, or the exception's type and
text) under a label naming the call. Run in a fresh interpreter per worker count:

    python worker_count_dump.py TESTDATA OUTPUT

With --cases, runs instead each call of a JSON list of [label, call as an expression of `arg`, "path", "bytes" or
"chunks", path or list of paths] RUNS times, and pickles the distinct outcomes of each in the order first met:

    python worker_count_dump.py --cases CASES RUNS OUTPUT
"""

import bz2
import gzip
import hashlib
import json
import pathlib
import pickle
import sys

import numpy as np

import _vorlan
from binding_helpers import digest

POLICIES = ["keep", "drop", "pad"]


def unwrapped(path):
    """The file's bytes, gzip or whole-file bzip2 taken off."""
    data = path.read_bytes()
    if data.startswith(b"\x1f\x8b"):
        return gzip.decompress(data)
    if data.startswith(b"BZh"):
        return bz2.decompress(data)
    return data


def ldm_records(span):
    """The message streams of a span's bzip2 LDM records, each record inflated (control words and the volume header
    dropped)."""
    at = 24 if span[:4] in (b"AR2V", b"ARCH") else 0
    while at + 4 <= len(span):
        length = abs(int.from_bytes(span[at:at + 4], "big", signed=True))
        payload = span[at + 4:at + 4 + length]
        at += 4 + length
        if payload.startswith(b"BZh"):
            yield bz2.decompress(payload)


def moment_calls(label, data, encoding, decode, names=None):
    """The encoding report of `data` (a span or a record), then each moment it reports (of `names`, when given)
    decoded as it is encoded."""
    try:
        report = encoding(data)
    except Exception as error:
        yield f"{label} encoding", lambda: raise_again(error)
        return
    yield f"{label} encoding", lambda: report
    for name, moment in report["moments"].items():
        if names is not None and name not in names:
            continue
        shape = (report["radial_count"], moment["max_gate_count"])
        dtype = np.uint8 if moment["word_size"] == 8 else np.uint16
        yield f"{label} {name}", lambda name=name, shape=shape, dtype=dtype: decode(data, name, shape, dtype)


def raise_again(error):
    raise error


def calls(testdata):
    """(label, call) for every read, scan and per-moment call over the test data. The bytes of a wrapped file that
    equal an unwrapped copy beside it are read once."""
    seen = set()
    for path in sorted((testdata / "nexrad-level2").rglob("*")):
        if not path.is_file():
            continue
        label, data = path.relative_to(testdata), unwrapped(path)
        for policy in POLICIES:
            yield f"read_nexrad {label} {policy}", lambda p=str(path), policy=policy: _vorlan.read_nexrad(p, policy)
        yield f"scan_nexrad {label}", lambda p=str(path): _vorlan.scan_nexrad(p)
        fingerprint = hashlib.sha256(data).digest()
        if fingerprint in seen:
            continue
        seen.add(fingerprint)
        yield f"read_nexrad_bytes {label}", lambda data=data: _vorlan.read_nexrad_bytes(data)
        yield f"scan_nexrad_bytes {label}", lambda data=data: _vorlan.scan_nexrad_bytes(data)
        yield from moment_calls(f"span {label}", data, _vorlan.nexrad_sweep_moment_encoding,
                                _vorlan.decode_nexrad_sweep_moment)
        yield from record_moment_calls(label, data)
    for folder in sorted((testdata / "nexrad-level2-chunks").iterdir()):
        chunk_paths = sorted(folder.iterdir()) if folder.is_dir() else [folder]
        chunks = [chunk.read_bytes() for chunk in chunk_paths]
        label = folder.relative_to(testdata)
        yield f"read_nexrad_chunks {label}", lambda chunks=chunks: _vorlan.read_nexrad_chunks(chunks)
        yield f"scan_nexrad_chunks {label}", lambda chunks=chunks: _vorlan.scan_nexrad_chunks(chunks)
        # Each decode of a span inflates all of it again: the chunks' records are decoded one by one below.
        yield from moment_calls(f"span {label} joined", b"".join(chunks), _vorlan.nexrad_sweep_moment_encoding,
                                _vorlan.decode_nexrad_sweep_moment, names=["REF"])
        for chunk_path, chunk in zip(chunk_paths, chunks):
            yield from record_moment_calls(chunk_path.relative_to(testdata), chunk)
    for path in sorted((testdata / "sigmet").iterdir()):
        label = path.relative_to(testdata)
        yield f"read_sigmet {label}", lambda p=str(path): _vorlan.read_sigmet(p)
        yield f"read_sigmet_bytes {label}", lambda data=unwrapped(path): _vorlan.read_sigmet_bytes(data)
        yield f"scan_sigmet {label}", lambda p=str(path): _vorlan.scan_sigmet(p)
    for path in sorted((testdata / "cfradial1").iterdir()):
        label = path.relative_to(testdata)
        yield f"read_cfradial1 {label}", lambda p=str(path): _vorlan.read_cfradial1(p)
        yield f"scan_cfradial1 {label}", lambda p=str(path): _vorlan.scan_cfradial1(p)


def record_moment_calls(label, span):
    for index, record in enumerate(ldm_records(span)):
        yield from moment_calls(f"record {index} of {label}", record, _vorlan.nexrad_record_moment_encoding,
                                _vorlan.decode_nexrad_record_moment)


def outcome(call):
    try:
        return {"result": digest(call())}
    except Exception as error:
        return {"raised": f"{type(error).__name__}: {error}"}


def case_calls(cases):
    """(label, call) for each case of a --cases list."""
    for label, expression, form, where in cases:
        def call(expression=expression, form=form, where=where):
            arg = {"path": lambda: where, "bytes": lambda: pathlib.Path(where).read_bytes(),
                   "chunks": lambda: [pathlib.Path(path).read_bytes() for path in where]}[form]()
            return eval(expression, {"_vorlan": _vorlan, "arg": arg})
        yield label, call


def distinct_outcomes(call, runs):
    seen = []
    for _ in range(runs):
        met = outcome(call)
        if met not in seen:
            seen.append(met)
    return seen


def main(arguments):
    if arguments[0] == "--cases":
        cases, runs, output = arguments[1:]
        outcomes = {label: distinct_outcomes(call, int(runs))
                    for label, call in case_calls(json.loads(pathlib.Path(cases).read_text()))}
    else:
        testdata, output = arguments
        outcomes = {label: outcome(call) for label, call in calls(pathlib.Path(testdata))}
    with open(output, "wb") as f:
        pickle.dump(outcomes, f)


if __name__ == "__main__":
    main(sys.argv[1:])
