"""Volumes a radar could record, made from the test data at run time: echoes kept only near the site, no echo at
all, the largest scan strategy with nothing in it, SIGMET rays without data. They compress far better than the
files they come from, so a memory rule tied to the input's size meets them at their most extreme."""

from crafted_level2 import MSG_31, MSG_31_ELEVATION_NUMBER, TRANSPORT_HEADER, frames, ldm_records, pack, rewrite_records

MESSAGE_HEADER = 16
ELEVATION_NUMBER = MSG_31_ELEVATION_NUMBER - TRANSPORT_HEADER - MESSAGE_HEADER
# Offsets in an MSG_31 body, and in one of its data moment blocks.
BLOCK_COUNT = 30
BLOCK_POINTERS = 32
MOMENT_GATES = 8
MOMENT_FIRST_GATE_M = 10
MOMENT_GATE_INTERVAL_M = 12
MOMENT_WORD_BITS = 19
MOMENT_DATA = 28


def msg31_bodies(record):
    """Offsets of the MSG_31 bodies of a decompressed record."""
    return [at + TRANSPORT_HEADER + MESSAGE_HEADER for at, kind in frames(record) if kind == MSG_31]


def zero_gates_beyond(record, range_m):
    """Sets to 0 (below threshold) every moment gate of every MSG_31 radial of `record` whose range passes
    `range_m`, headers kept."""
    word = lambda at: int.from_bytes(record[at:at + 2], "big")  # noqa: E731
    for body in msg31_bodies(record):
        for block in range(word(body + BLOCK_COUNT)):
            pointer = int.from_bytes(record[body + BLOCK_POINTERS + 4 * block:body + BLOCK_POINTERS + 4 * block + 4],
                                     "big")
            at = body + pointer
            if record[at:at + 1] != b"D":
                continue
            gates, interval = word(at + MOMENT_GATES), word(at + MOMENT_GATE_INTERVAL_M)
            first = int.from_bytes(record[at + MOMENT_FIRST_GATE_M:at + MOMENT_FIRST_GATE_M + 2], "big", signed=True)
            kept = 0 if range_m < first or interval == 0 else min(gates, (range_m - first) // interval + 1)
            bytes_per_gate = record[at + MOMENT_WORD_BITS] // 8
            data = at + MOMENT_DATA
            record[data + kept * bytes_per_gate:data + gates * bytes_per_gate] = bytes((gates - kept) * bytes_per_gate)


def zeroed(archive, range_km):
    """`archive` (an LDM-compressed Level II volume or chunk) with its gates zeroed beyond `range_km`."""
    return rewrite_records(archive, lambda record: zero_gates_beyond(record, range_km * 1000))


def zeroed_chunks(chunks, range_km):
    return [zeroed(chunk, range_km) for chunk in chunks]


def sweeps_in_order(archive, order):
    """A volume of `archive`'s sweeps in `order` (indices into its sweeps, which may repeat), numbered 1, 2, ... in
    that order: its records without radials first, then the radial records of each sweep in turn. Each of its
    records holds radials of one sweep, as in the test data's 120-radial records."""
    header, records, last_negative = ldm_records(archive)
    sweeps = {}
    for record in records:
        bodies = msg31_bodies(record)
        if bodies:
            sweeps.setdefault(record[bodies[0] + ELEVATION_NUMBER], []).append(record)
    numbers = sorted(sweeps)
    out = [record for record in records if not msg31_bodies(record)]
    for number, index in enumerate(order, start=1):
        for record in sweeps[numbers[index]]:
            renumbered = bytearray(record)
            for body in msg31_bodies(renumbered):
                renumbered[body + ELEVATION_NUMBER] = number
            out.append(renumbered)
    return pack(header, out, last_negative)
