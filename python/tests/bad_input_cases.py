"""Calls over crafted input that once took many times its size and the texts they fail with, shared by the memory
tests (each call in a fresh interpreter) and the worker-count comparison (each on one worker and on eight). The
Level II inputs are the `crafted` fixture's."""

BOUND_REFUSED = "would take this read past its bound of "
ZEROS_REFUSED = "Decode error: bzip2 decompression failed at record offset "
# 1000 records of 8 MiB of tiny radials (crafted_level2.records_of(tiny_radial(), 1000)) inspected for their
# encoding: the per-radial lists pass the bound before what the records inflate to does.
TINY_RADIALS_REFUSED = ("RuntimeError: Data conversion error: radial lists (21474816 bytes) would take this read past "
                        "its bound of 140836864 cells (67108864 + 1024 x 72000 input bytes, at most 268435456)")


def read_or_refused(outcome):
    """Whether a call read its input or its bound refused it: for the inputs whose charges may refuse them once
    every part of the read is charged."""
    return outcome == "ok" or (outcome.startswith("RuntimeError: ") and BOUND_REFUSED in outcome)

# (input, call as an expression of `arg`, whether `arg` is the input's bytes, text of the failure or None where the
# call succeeds).
LEVEL2_BUDGET_CASES = [
    # Every radial opens a sweep, padded to a full circle.
    ("pad one-radial sweeps", "_vorlan.read_nexrad(arg, incomplete_sweep='pad')", False, BOUND_REFUSED),
    ("one-radial sweeps", "_vorlan.read_nexrad(arg, incomplete_sweep='pad')", False, BOUND_REFUSED),
    ("one-radial sweep chunks", "_vorlan.read_nexrad_chunks(arg, incomplete_sweep='pad')", False, BOUND_REFUSED),
    # 64 records of 7 MiB of one radial without moments each: radials that only the budget counts, past its
    # ceiling.
    ("copies of a radial", "_vorlan.read_nexrad(arg)", False, "decoded radials ("),
    ("copies of a radial", "_vorlan.scan_nexrad(arg)", False, "decoded radials ("),
    ("copies of a radial", "_vorlan.nexrad_sweep_moment_encoding(arg)", True, None),
    # Four million empty records, each once given its result slot before the first one failed.
    ("zeros", "_vorlan.read_nexrad_bytes(arg)", True, ZEROS_REFUSED),
    ("zeros", "_vorlan.scan_nexrad_bytes(arg)", True, ZEROS_REFUSED),
    ("zeros", "_vorlan.nexrad_sweep_moment_encoding(arg)", True, ZEROS_REFUSED),
    # Every sweep's range axis once ran out to 30,000 cells.
    ("wide Doppler gates", "_vorlan.read_nexrad(arg, incomplete_sweep='pad')", False, None),
]
