"""Every read, scan and per-moment call over the recorded files gives the same result, bit for bit, on a pool of one
worker and on a pool of eight, and every failure the same exception and text; so does every call over crafted input
that a read's budget refuses. The pool size is read once per process, so each worker count has its own interpreter
(worker_count_dump.py)."""

import json
import os
import pathlib
import pickle
import subprocess
import sys

import pytest

import crafted_level2
import crafted_sigmet
from bad_input_cases import TINY_RADIALS_REFUSED, LEVEL2_BUDGET_CASES
from binding_helpers import differences

DUMP = pathlib.Path(__file__).with_name("worker_count_dump.py")
WORKER_COUNTS = [1, 8]

# Refused by the read's budget in the SIGMET sweeps step.
REFUSED_SIGMET = ["sigmet-three-sweeps-past-the-bound.raw", "sigmet-many-empty-sweeps.raw"]
# sigmet-many-empty-sweeps.raw with one sweep declaring no slots (a format fault of the sweeps step), before and
# after the sweep whose grids pass the bound (about the 93rd).
MIXED_SIGMET = {"sigmet sweep 40 without slots": 40, "sigmet sweep 150 without slots": 150}
SIGMET_CALLS = [("_vorlan.read_sigmet(arg)", "path"), ("_vorlan.read_sigmet_bytes(arg)", "bytes")]
CUT_TO_PERCENT = [50, 90]
# Which item of a step passes the budget first changed from run to run: on eight workers each call runs this often.
EIGHT_WORKER_RUNS = 6


def dump_on_each_worker_count(arguments_of, tmp_path):
    """The outcomes worker_count_dump.py pickles on each worker count, run at once; arguments_of(workers, output)
    gives its arguments."""
    runs = {}
    for workers in WORKER_COUNTS:
        output = tmp_path / f"{workers}.pickle"
        env = dict(os.environ, VORLAN_NUM_THREADS=str(workers))
        runs[workers] = output, subprocess.Popen([sys.executable, str(DUMP), *arguments_of(workers, output)], env=env,
                                                 stderr=subprocess.PIPE, text=True)
    outcomes = {}
    for workers, (output, process) in runs.items():
        _, errors = process.communicate(timeout=600)
        assert process.returncode == 0, errors
        outcomes[workers] = pickle.loads(output.read_bytes())
    return [outcomes[workers] for workers in WORKER_COUNTS]


def test_one_worker_and_eight_give_the_same_results(testdata, tmp_path):
    one, eight = dump_on_each_worker_count(lambda workers, output: [str(testdata), str(output)], tmp_path)
    assert one.keys() == eight.keys()
    assert any(label.startswith("read_sigmet ") for label in one) and any(label.startswith("span ") for label in one)
    differing = [f"{label} at {differences(one[label], eight[label])[:3]}" for label in one if one[label] != eight[label]]
    assert not differing, f"{len(differing)} of {len(one)} calls differ between 1 and 8 workers: {differing[:10]}"


@pytest.fixture
def refused_cases(crafted, bad_input, tmp_path):
    """A --cases file of worker_count_dump.py: the Level II calls of the memory tests and the SIGMET reads of the
    refused bad-input files and of the mixed SIGMET inputs, each over its input whole and cut short."""
    whole = [(name, call, "chunks" if isinstance(crafted[name], list) else "bytes" if as_bytes else "path",
              crafted[name]) for name, call, as_bytes, _ in LEVEL2_BUDGET_CASES]
    whole += [(name, call, form, bad_input(name)) for name in REFUSED_SIGMET for call, form in SIGMET_CALLS]
    for name, sweep in MIXED_SIGMET.items():
        mixed = tmp_path / name.replace(" ", "-")
        mixed.write_bytes(crafted_sigmet.without_slots(bad_input("sigmet-many-empty-sweeps.raw").read_bytes(), sweep))
        whole += [(name, call, form, mixed) for call, form in SIGMET_CALLS]
    cases = []
    for name, call, form, where in whole:
        if isinstance(where, list):
            cases.append([f"{call} {name}", call, form, [str(path) for path in where]])
            continue
        cases.append([f"{call} {name}", call, form, str(where)])
        data = where.read_bytes()
        for percent in CUT_TO_PERCENT:
            cut = tmp_path / f"{where.name}-cut-to-{percent}"
            cut.write_bytes(data[:len(data) * percent // 100])
            cases.append([f"{call} {name} cut to {percent}%", call, form, str(cut)])
    path = tmp_path / "cases.json"
    path.write_text(json.dumps(cases))
    return path


def test_refused_crafted_input_fails_alike_on_one_worker_and_eight(refused_cases, tmp_path):
    one, eight = dump_on_each_worker_count(
        lambda workers, output: ["--cases", str(refused_cases), str(1 if workers == 1 else EIGHT_WORKER_RUNS),
                                 str(output)], tmp_path)
    assert one.keys() == eight.keys()
    refused = [label for label, [met] in one.items() if "would take this read past its bound" in met.get("raised", "")]
    assert any("sigmet" in label for label in refused) and any("nexrad" in label for label in refused), refused

    def texts(outcomes):
        return [met.get("raised", "a result") for met in outcomes]

    differing = [f"{label}: {texts(one[label])} on one worker, {texts(eight[label])} on eight" for label in one
                 if one[label] != eight[label]]
    assert not differing, f"{len(differing)} of {len(one)} calls differ between 1 and 8 workers: {differing[:10]}"


@pytest.fixture
def mixed_level2_cases(datafile, tmp_path):
    """A --cases file of worker_count_dump.py, and what one worker meets first in each: Level II inputs of which one
    item of a step holds a format fault and another passes the read's bound. In the records step, 12 records of
    84,000 radials (padded so that each is a pool item of its own) pass the bound at their fifth, and one is corrupt
    before or after it; in the sweeps step, one-radial sweeps padded past the bound after a sweep without moments,
    which sweeps charged in sweep order meet first."""
    records = crafted_level2.records_of(crafted_level2.tiny_radial(), 12, padding=4096)
    corrupt = crafted_level2.CORRUPT_BZIP2
    bare = crafted_level2.with_bare_sweep(crafted_level2.one_radial_sweeps(
        datafile("nexrad-level2/KLOT20220317_000842_V06").read_bytes(), 40))
    refused_radials = "decoded radials (31981568 bytes) would take this read past its bound"
    pad = "incomplete_sweep='pad'"
    inputs = [
        ("fault-before-the-bound", crafted_level2.with_record_replaced(records, 2, corrupt), [
            ("_vorlan.scan_nexrad(arg)", "path", "bzip2: invalid data")]),
        ("bound-before-a-fault", crafted_level2.with_record_replaced(records, 10, corrupt), [
            ("_vorlan.read_nexrad_bytes(arg)", "bytes", refused_radials)]),
        ("sweep-without-moments", bare, [
            ("_vorlan.read_nexrad(arg)", "path", "sweep 1 has no supported moments"),
            (f"_vorlan.read_nexrad_chunks([arg], {pad})", "bytes", "sweep 1 has no supported moments")]),
    ]
    cases, first = [], {}
    for name, data, calls in inputs:
        path = tmp_path / name
        path.write_bytes(data)
        for call, form, met_first in calls:
            cases.append([f"{call} {name}", call, form, str(path)])
            first[f"{call} {name}"] = met_first
    path = tmp_path / "cases.json"
    path.write_text(json.dumps(cases))
    return path, first


MIXED_EIGHT_WORKER_RUNS = 4


def test_a_fault_and_the_bound_in_one_step_fail_alike_on_one_worker_and_eight(mixed_level2_cases, tmp_path):
    cases, first = mixed_level2_cases
    one, eight = dump_on_each_worker_count(
        lambda workers, output: ["--cases", str(cases), str(1 if workers == 1 else MIXED_EIGHT_WORKER_RUNS),
                                 str(output)], tmp_path)
    for label, [met] in one.items():
        assert first[label] in met.get("raised", ""), (label, met)
        assert eight[label] == [met], f"{label}: {met} on one worker, {eight[label]} on eight"


# Per-moment calls over crafted spans, each with the one-worker outcome it must have on any number of workers:
# records that inflate to megabytes of tiny radials (refused once their per-radial lists pass the bound), with a
# record's bzip2 stream damaged after the refusal or before it, and records of 100 radials each with a damaged one
# before or after the one that passes the rows.
SPAN_ENCODING = "_vorlan.nexrad_sweep_moment_encoding(arg)"
SPAN_DECODE = "_vorlan.decode_nexrad_sweep_moment(arg, 'REF', (3000, 1840), 'u1')"
DAMAGED_AT = "RuntimeError: Decode error: bzip2 decompression failed at record offset {}: bzip2: invalid data"
PER_MOMENT_REFUSALS = [
    ("tiny radials", None, SPAN_ENCODING, TINY_RADIALS_REFUSED),
    ("tiny radials", 252, SPAN_ENCODING, TINY_RADIALS_REFUSED),
    ("tiny radials", 20, SPAN_ENCODING, DAMAGED_AT.format(1440)),
    ("records of 100 radials", 10, SPAN_DECODE, DAMAGED_AT.format(610)),
    ("records of 100 radials", 50, SPAN_DECODE,
     "MomentEncodingError: input holds 3100 MSG_31 radials but the requested out_shape only has 3000 rays — widen "
     "the ray dimension (vorlan never drops radials silently)"),
]


def test_per_moment_refusals_are_the_same_on_one_worker_and_eight(tmp_path):
    spans = {"tiny radials": crafted_level2.records_of(crafted_level2.tiny_radial(), 1000),
             "records of 100 radials": crafted_level2.records_of_radials(crafted_level2.tiny_radial(), 100, 64)}
    cases, expected = [], {}
    for name, damaged, call, outcome in PER_MOMENT_REFUSALS:
        label = f"{call} {name}" + (f", record {damaged} damaged" if damaged is not None else "")
        path = tmp_path / label.replace(" ", "-").replace("/", "-")
        path.write_bytes(spans[name] if damaged is None else crafted_level2.with_crc_flipped(spans[name], damaged))
        cases.append([label, call, "bytes", str(path)])
        expected[label] = [{"raised": outcome}]
    cases_path = tmp_path / "per-moment-cases.json"
    cases_path.write_text(json.dumps(cases))
    one, eight = dump_on_each_worker_count(
        lambda workers, output: ["--cases", str(cases_path), str(1 if workers == 1 else EIGHT_WORKER_RUNS),
                                 str(output)], tmp_path)
    differing = {label: (one[label], eight[label]) for label in one if one[label] != eight[label]}
    assert not differing, f"one worker's outcome, then eight workers': {differing}"
    assert one == expected
