"""SIGMET inputs crafted from a file of one-record sweeps (the bad-input sigmet-many-empty-sweeps.raw: an ingest
header record, then sweeps that each declare 32,767 rays per 360 degrees in every data header and hold only empty
rays), built in code for the memory tests and the bad-input benchmark: each asks, through its headers, for memory
its size does not justify."""

RECORD = 6144
RECORD_HEADER = 12
RECORD_SWEEP_NUMBER = 2
DATA_HEADER = 76
INGEST_HEADER_ID = 23
# Task configuration fields, from the start of the ingest header.
TASK = 492
MASK_WORDS = (TASK + 136, TASK + 144, TASK + 148, TASK + 152)
BIN_COUNT = TASK + 782
SWEEP_COUNT = TASK + 938
# Data header fields.
RAYS_PER_360 = 26
RAYS_WRITTEN = 32
BITS_PER_BIN = 36
DATA_TYPE = 38
END_OF_RAY = 1
LITERAL_RUN = 0x8000
RAY_HEADER_WORDS = 6


def _u16(value):
    return (value & 0xFFFF).to_bytes(2, "little")


def _layout(data):
    """(offset of the ingest header, offset of the first sweep record)."""
    if int.from_bytes(data[:2], "little", signed=True) == INGEST_HEADER_ID:
        return 0, RECORD
    return RECORD, 2 * RECORD


def _type_count(data):
    base, _ = _layout(data)
    return sum(bin(int.from_bytes(data[base + at:base + at + 4], "little")).count("1") for at in MASK_WORDS)


def _records(data):
    """The header part and the sweep records (bytearrays) of a file of one-record sweeps."""
    _, start = _layout(data)
    return bytearray(data[:start]), [bytearray(data[at:at + RECORD]) for at in range(start, len(data), RECORD)]


def _join(head, records):
    base, _ = _layout(head)
    head[base + SWEEP_COUNT:base + SWEEP_COUNT + 2] = _u16(len(records))
    for number, record in enumerate(records, 1):
        record[RECORD_SWEEP_NUMBER:RECORD_SWEEP_NUMBER + 2] = _u16(number)
    return bytes(head) + b"".join(records)


def _edit_data_headers(data, field, value):
    head, records = _records(data)
    for record in records:
        for t in range(_type_count(data)):
            at = RECORD_HEADER + DATA_HEADER * t + field
            record[at:at + 2] = _u16(value)
    return _join(head, records)


def more_sweeps(data, count):
    """`count` copies of the first sweep, numbered in turn."""
    head, records = _records(data)
    return _join(head, [bytearray(records[0]) for _ in range(count)])


def with_bins(data, bins):
    """Every ray `bins` bins long, in the task configuration."""
    head, records = _records(data)
    base, _ = _layout(head)
    head[base + BIN_COUNT:base + BIN_COUNT + 2] = _u16(bins)
    return _join(head, records)


def counted(data):
    """Every data header counting as many rays written as it has slots: empty positions take no slot."""
    _, records = _records(data)
    at = RECORD_HEADER + RAYS_PER_360
    return _edit_data_headers(data, RAYS_WRITTEN, int.from_bytes(records[0][at:at + 2], "little"))


def only_first_type(data):
    """The sweeps of the first data type alone: its data header, then the words of the record."""
    head, records = _records(data)
    base, _ = _layout(head)
    first = int.from_bytes(records[0][RECORD_HEADER + DATA_TYPE:RECORD_HEADER + DATA_TYPE + 2], "little") & 0xFF
    for at in MASK_WORDS:
        head[base + at:base + at + 4] = bytes(4)
    word = MASK_WORDS[first // 32]
    head[base + word:base + word + 4] = (1 << first % 32).to_bytes(4, "little")
    dropped = DATA_HEADER * (_type_count(data) - 1)
    cut = [record[:RECORD_HEADER + DATA_HEADER] + record[RECORD_HEADER + DATA_HEADER + dropped:] + bytes(dropped)
           for record in records]
    return _join(head, cut)


def no_word_read(data):
    """Every data header 4 bits per bin, a width that reads no word: no sweep holds a ray."""
    return _edit_data_headers(data, BITS_PER_BIN, 4)


def one_ray_per_sweep(data):
    """In every sweep one ray per data type (the first bin or two set, at azimuth 45 degrees), then zero padding to
    the end of the record."""
    head, records = _records(data)
    types = _type_count(data)
    ray = [LITERAL_RUN | RAY_HEADER_WORDS + 1, 0x2000, 0x0100, 0x2000, 0x0100, 1, 0, 0x8242, END_OF_RAY]
    words = b"".join(map(_u16, ray)) * types
    start = RECORD_HEADER + DATA_HEADER * types
    for record in records:
        record[start:] = words + bytes(RECORD - start - len(words))
    return _join(head, records)


# The variants of the memory tests and the bad-input benchmark, each made from the bad-input file of empty sweeps.
VARIANTS = {
    "800 sweeps": lambda data: more_sweeps(data, 800),
    "counted": counted,
    "1 bin": lambda data: with_bins(data, 1),
    "8192 bins": lambda data: with_bins(data, 8192),
    "one ray per sweep": one_ray_per_sweep,
    "4000 sweeps reading no word": lambda data: no_word_read(more_sweeps(only_first_type(data), 4000)),
}


EMPTY_SLOT_RAYS = 32767
ZERO_RUN = 2


def empty_slot_sweeps(data, count, continuations_numbered=True, last_slot_ray=False):
    """`count` sweeps of the first data type alone, 1 bin: each a data header declaring 32,767 rays per 360 degrees
    and none written, then 32,767 words of 1 (every slot an empty ray) running on through the sweep's continuation
    records, which carry the sweep's number, or 0. 67.6 KB a sweep. With `last_slot_ray` the last slot holds a ray
    (a run of zeros), after which the empty slots before it count."""
    head, records = _records(only_first_type(with_bins(data, 1)))
    data_header = bytearray(records[0][RECORD_HEADER:RECORD_HEADER + DATA_HEADER])
    data_header[RAYS_PER_360:RAYS_PER_360 + 2] = _u16(EMPTY_SLOT_RAYS)
    data_header[RAYS_WRITTEN:RAYS_WRITTEN + 2] = _u16(0)
    last = _u16(ZERO_RUN) + _u16(END_OF_RAY) if last_slot_ray else _u16(END_OF_RAY)
    payload = bytes(data_header) + _u16(END_OF_RAY) * (EMPTY_SLOT_RAYS - 1) + last
    room = RECORD - RECORD_HEADER
    pieces = [payload[at:at + room] for at in range(0, len(payload), room)]
    header = bytearray(records[0][:RECORD_HEADER])
    header[RECORD_SWEEP_NUMBER:RECORD_SWEEP_NUMBER + 2] = _u16(0)
    sweep = bytearray(b"".join(header + piece + bytes(room - len(piece)) for piece in pieces))
    numbered = range(0, len(sweep), RECORD) if continuations_numbered else [0]
    sweeps = []
    for number in range(1, count + 1):
        for at in numbered:
            sweep[at + RECORD_SWEEP_NUMBER:at + RECORD_SWEEP_NUMBER + 2] = _u16(number)
        sweeps.append(bytes(sweep))
    base, _ = _layout(head)
    head[base + SWEEP_COUNT:base + SWEEP_COUNT + 2] = _u16(count)
    return bytes(head) + b"".join(sweeps)


def without_slots(data, sweep):
    """Sweep `sweep` (0-based) of a file of one-record sweeps declaring no ray slot in its data headers."""
    head, records = _records(data)
    for t in range(_type_count(data)):
        at = RECORD_HEADER + DATA_HEADER * t + RAYS_PER_360
        records[sweep][at:at + 2] = _u16(0)
    return _join(head, records)
