"""Volumes a radar could record, made from the test data at run time: echoes kept only near the site, no echo at
all, the largest scan strategy with nothing in it, SIGMET rays without data. They compress far better than the
files they come from, so a memory rule tied to the input's size meets them at their most extreme."""

from crafted_level2 import (MOMENT_FIRST_GATE_M, MOMENT_GATE_INTERVAL_M, MOMENT_WORD_BITS, MSG_31,
                            MSG_31_ELEVATION_NUMBER, TRANSPORT_HEADER, frames, ldm_records, pack, rewrite_records)

MESSAGE_HEADER = 16
ELEVATION_NUMBER = MSG_31_ELEVATION_NUMBER - TRANSPORT_HEADER - MESSAGE_HEADER
# Offsets in an MSG_31 body, and in one of its data moment blocks.
BLOCK_COUNT = 30
BLOCK_POINTERS = 32
MOMENT_GATES = 8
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


SIGMET_RECORD = 6144
SIGMET_RECORD_HEADER = 12
SIGMET_RECORD_SWEEP_NUMBER = 2
SIGMET_DATA_HEADER = 76
SIGMET_DATA_HEADER_ID = 24
SIGMET_BITS_PER_BIN = 36
SIGMET_RAY_HEADER_WORDS = 6
END_OF_RAY = 1
LITERAL = 0x8000
LONGEST_RUN = 0x7FFF


def _u16(data, at):
    return int.from_bytes(data[at:at + 2], "little", signed=False)


def _sweep_records(file):
    """The raw data records after the product and ingest header records, grouped by sweep: a record numbered 0
    continues the sweep before it."""
    sweeps = []
    for at in range(2 * SIGMET_RECORD, len(file), SIGMET_RECORD):
        record = file[at:at + SIGMET_RECORD]
        number = _u16(record, SIGMET_RECORD_SWEEP_NUMBER)
        if not sweeps or number not in (0, sweeps[-1][0]):
            sweeps.append((number, []))
        sweeps[-1][1].append(record)
    return [records for _, records in sweeps]


def _zero_run(words):
    codes = []
    while words > 0:
        run = min(words, LONGEST_RUN)
        codes += [LITERAL | 1, 0] if run == 1 else [run]
        words -= run
    return codes


def _rays_without_data(words, bits_per_bin):
    """The ray codes of one sweep with each ray's words after its header replaced by one run of zeros as long;
    empty rays left empty, the writer's padding and a ray cut short dropped."""
    decoded = [bits for bits in bits_per_bin if not 0 <= bits < 8]
    last = max((i for i, word in enumerate(words) if word), default=-1)
    out, at = [], 0
    while decoded and at <= last:
        for _ in decoded:
            expanded, codes_end = 0, at
            header = []
            while codes_end < len(words) and words[codes_end] != END_OF_RAY:
                code = words[codes_end]
                count = code & LONGEST_RUN
                if code & LITERAL:
                    header += words[codes_end + 1:codes_end + 1 + count][:SIGMET_RAY_HEADER_WORDS - len(header)]
                    codes_end += 1 + count
                else:
                    header += [0] * min(count, SIGMET_RAY_HEADER_WORDS - len(header))
                    codes_end += 1
                expanded += count
            if codes_end >= len(words):
                return out
            at = codes_end + 1
            if expanded == 0:
                out.append(END_OF_RAY)
                continue
            header += [0] * (SIGMET_RAY_HEADER_WORDS - len(header))
            out += [LITERAL | SIGMET_RAY_HEADER_WORDS, *header,
                    *_zero_run(max(0, expanded - SIGMET_RAY_HEADER_WORDS)), END_OF_RAY]
    return out


def sigmet_without_data(file):
    """A SIGMET RAW volume whose every ray holds one run of zeros over all its bins, its headers and ray headers
    kept: each sweep's codes packed into as few records as they need."""
    out = bytearray(file[:2 * SIGMET_RECORD])
    record_number = 2
    for records in _sweep_records(file):
        first = records[0]
        types = 0
        while (SIGMET_RECORD_HEADER + SIGMET_DATA_HEADER * (types + 1) <= len(first)
               and _u16(first, SIGMET_RECORD_HEADER + SIGMET_DATA_HEADER * types) == SIGMET_DATA_HEADER_ID):
            types += 1
        headers_end = SIGMET_RECORD_HEADER + SIGMET_DATA_HEADER * types
        bits_per_bin = [int.from_bytes(first[SIGMET_RECORD_HEADER + SIGMET_DATA_HEADER * t + SIGMET_BITS_PER_BIN:][:2],
                                       "little", signed=True) for t in range(types)]
        stream = first[headers_end:] + b"".join(record[SIGMET_RECORD_HEADER:] for record in records[1:])
        words = [_u16(stream, at) for at in range(0, len(stream) - 1, 2)]
        packed = b"".join(code.to_bytes(2, "little") for code in _rays_without_data(words, bits_per_bin))
        body, index = first[SIGMET_RECORD_HEADER:headers_end] + packed, 0
        while index == 0 or body:
            header = bytearray(records[min(index, len(records) - 1)][:SIGMET_RECORD_HEADER])
            header[0:2] = record_number.to_bytes(2, "little")
            room = SIGMET_RECORD - SIGMET_RECORD_HEADER
            out += header + body[:room] + bytes(max(0, room - len(body)))
            body, index, record_number = body[room:], index + 1, record_number + 1
    return bytes(out)
