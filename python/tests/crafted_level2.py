"""Level II inputs crafted from real files of the test data, built in code for the memory tests and the bad-input
benchmark: each is valid enough to decode and asks for memory its size does not justify."""

import bz2
import os
import struct
from concurrent.futures import ThreadPoolExecutor

VOLUME_HEADER = 24
FIXED_FRAME = 2432
TRANSPORT_HEADER = 12
MSG_1 = 1
MSG_31 = 31
# Offsets in a frame (transport header, message header, then the body).
MSG_31_ELEVATION_NUMBER = 28 + 22
MSG_1_DOPPLER_INTERVAL = 28 + 24


def frames(stream):
    """(offset, message type) of each message frame of a decompressed record or uncompressed stream."""
    at = 0
    while len(stream) - at >= 28:
        kind = stream[at + 15]
        halfwords = int.from_bytes(stream[at + 12:at + 14], "big")
        yield at, kind
        if kind == MSG_31:
            at += TRANSPORT_HEADER + 2 * halfwords
        else:
            at += max(FIXED_FRAME, TRANSPORT_HEADER + 2 * halfwords)


def _pool():
    # bzip2 lets go of the interpreter lock while it works, so threads use every core.
    return ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1))


def ldm_records(archive):
    """(volume header, decompressed LDM records, whether the last record's length is negative, as a volume's last
    record may be) of an archive, with or without its volume header."""
    start = VOLUME_HEADER if archive[:4] == b"AR2V" else 0
    packed, at, last_negative = [], start, False
    while at + 4 <= len(archive):
        length = int.from_bytes(archive[at:at + 4], "big", signed=True)
        packed.append(archive[at + 4:at + 4 + abs(length)])
        at += 4 + abs(length)
        last_negative = length < 0
    with _pool() as pool:
        return archive[:start], [bytearray(record) for record in pool.map(bz2.decompress, packed)], last_negative


def pack(header, records, last_negative=False):
    """The archive of `header` and `records`, each record compressed with bzip2 at level 9."""
    with _pool() as pool:
        compressed = list(pool.map(bz2.compress, map(bytes, records)))
    signs = [1] * (len(compressed) - 1) + [-1 if last_negative else 1]
    return header + b"".join((sign * len(c)).to_bytes(4, "big", signed=True) + c for sign, c in zip(signs, compressed))


def rewrite_records(archive, edit):
    """The LDM record stream (volume header optional) with edit(bytearray) applied to every decompressed record,
    in order."""
    header, records, last_negative = ldm_records(archive)
    for record in records:
        edit(record)
    return pack(header, records, last_negative)


def alternate_elevation_numbers(count):
    """An edit that gives the first `count` MSG_31 radials (over all records it is applied to) elevation numbers
    200 and 201 in turn, so that each of them opens a one-radial sweep."""
    seen = [0]

    def edit(record):
        for at, kind in frames(record):
            if kind == MSG_31 and seen[0] < count:
                record[at + MSG_31_ELEVATION_NUMBER] = 200 + seen[0] % 2
                seen[0] += 1
    return edit


def one_radial_sweeps(archive, count):
    return rewrite_records(archive, alternate_elevation_numbers(count))


def one_radial_sweep_chunks(chunks, count):
    edit = alternate_elevation_numbers(count)
    return [rewrite_records(chunk, edit) for chunk in chunks]


def wide_doppler_gates(stream, interval_m=32767):
    """An uncompressed legacy archive whose MSG_1 radials all claim Doppler gates `interval_m` apart (the
    largest spacing the signed field holds)."""
    data = bytearray(stream)
    body = memoryview(data)[VOLUME_HEADER:]
    for at, kind in frames(body):
        if kind == MSG_1:
            body[at + MSG_1_DOPPLER_INTERVAL:at + MSG_1_DOPPLER_INTERVAL + 2] = interval_m.to_bytes(2, "big")
    return bytes(data)


def copies_of_one_radial(archive, records=64, stream_bytes=7 << 20):
    """`records` LDM records, each inflating to just under `stream_bytes` of copies of the first radial frame of
    `archive`'s first record (one radial without moments, in the bad-input file it comes from), under a volume
    header: decoded radials that only the read's budget bounds."""
    first = bz2.decompress(archive[VOLUME_HEADER + 4:])
    walk = frames(first)
    (start, kind), (end, _) = next(walk), next(walk)
    assert kind == MSG_31
    frame = first[start:end]
    packed = bz2.compress(frame * (stream_bytes // len(frame)))
    record = len(packed).to_bytes(4, "big", signed=True) + packed
    return archive[:VOLUME_HEADER] + record * records


# The most a record may inflate to.
RECORD_BOUND = 8 << 20


def tiny_message():
    """A 28-byte frame of an unknown message type: a large message (size 65535) of 16 bytes, its header alone."""
    frame = bytearray(28)
    frame[12:14] = (65535).to_bytes(2, "big")
    frame[15] = 200
    frame[26:28] = (16).to_bytes(2, "big")
    return bytes(frame)


def tiny_radial():
    """A 100-byte MSG_31 frame whose data header points at no block."""
    frame = bytearray(100)
    frame[12:14] = (44).to_bytes(2, "big")
    frame[15] = MSG_31
    return bytes(frame)


def records_of(frame, records, padding=0):
    """`records` LDM records, each inflating to as many copies of `frame` as a record may hold: a few dozen bytes
    of bzip2 each, since the frames are mostly zeros, then `padding` zero bytes that the reader skips."""
    packed = bz2.compress(frame * (RECORD_BOUND // len(frame))) + bytes(padding)
    return (len(packed).to_bytes(4, "big", signed=True) + packed) * records


def empty_records_after_first(archive, count=6_600_000):
    """`archive` with `count` empty LDM records (the length 14, then bzip2 of nothing) inserted after its first
    record: the same volume, with records that hold nothing and cost the reader per record."""
    start = VOLUME_HEADER if archive[:4] == b"AR2V" else 0
    first = start + 4 + abs(int.from_bytes(archive[start:start + 4], "big", signed=True))
    empty = bz2.compress(b"")
    return archive[:first] + (len(empty).to_bytes(4, "big", signed=True) + empty) * count + archive[first:]


# Offset of the data block count in an MSG_31 frame.
MSG_31_BLOCK_COUNT = 28 + 30


def with_bare_sweep(archive, elevation_number=202):
    """`archive` with a copy of its first MSG_31 radial inserted after it, carrying elevation number
    `elevation_number` and only its first three blocks (the volume, elevation and radial constants): a sweep of one
    radial without moments, which cannot be built."""
    inserted = [False]

    def edit(record):
        for at, kind in frames(record):
            if kind != MSG_31 or inserted[0]:
                continue
            end = at + TRANSPORT_HEADER + 2 * int.from_bytes(record[at + 12:at + 14], "big")
            bare = bytearray(record[at:end])
            bare[MSG_31_ELEVATION_NUMBER] = elevation_number
            bare[MSG_31_BLOCK_COUNT:MSG_31_BLOCK_COUNT + 2] = (3).to_bytes(2, "big")
            record[end:end] = bare
            inserted[0] = True
            return
    return rewrite_records(archive, edit)


def with_record_replaced(archive, index, payload):
    """`archive` (LDM records, volume header optional) with its record `index` replaced by `payload`."""
    at = VOLUME_HEADER if archive[:4] == b"AR2V" else 0
    for _ in range(index):
        at += 4 + abs(int.from_bytes(archive[at:at + 4], "big", signed=True))
    end = at + 4 + abs(int.from_bytes(archive[at:at + 4], "big", signed=True))
    return archive[:at] + len(payload).to_bytes(4, "big", signed=True) + payload + archive[end:]


# A bzip2 header, then no valid block: "bzip2: invalid data".
CORRUPT_BZIP2 = b"BZh9" + bytes(40)


def records_of_radials(frame, per_record, records):
    """`records` LDM records of `per_record` copies of `frame` each."""
    packed = bz2.compress(frame * per_record)
    return (len(packed).to_bytes(4, "big", signed=True) + packed) * records


def with_crc_flipped(span, index):
    """The LDM record stream `span` with a bit of record `index`'s bzip2 stream CRC flipped (the third byte from
    its end), so that the record fails only once it is inflated."""
    data, at = bytearray(span), 0
    for _ in range(index + 1):
        length = abs(int.from_bytes(data[at:at + 4], "big", signed=True))
        at += 4 + length
    data[at - 3] ^= 1
    return bytes(data)


# Offsets in an MSG_31 frame: the block pointers, then in a moment block its gate count and its first gate word.
MSG_31_POINTERS = 28 + 32
MOMENT_GATE_COUNT = 8
MOMENT_GATES = 28
# Bytes of a data header whose first pointer is the ninth's end (no tenth pointer).
MSG_31_HEADER = 68


def one_gate_radial(archive, elevation_number):
    """The first MSG_31 radial of `archive` cut to its volume, elevation and radial blocks and one gate of its first
    moment, carrying `elevation_number`: about 200 bytes that a sweep of its own can be built of."""
    header, records, _ = ldm_records(archive)
    start = next(at for record in records for at, kind in frames(record) if kind == MSG_31)
    record = next(record for record in records if any(kind == MSG_31 for _, kind in frames(record)))
    body = record[start + 28:]
    pointers = [int.from_bytes(body[32 + 4 * i:36 + 4 * i], "big") for i in range(int.from_bytes(body[30:32], "big"))]
    blocks, moment = [], None
    for pointer in sorted(p for p in pointers if p):
        name = bytes(body[pointer + 1:pointer + 4])
        if name in (b"VOL", b"ELV", b"RAD"):
            end = min([p for p in pointers if p > pointer] + [len(body)])
            blocks.append(bytes(body[pointer:end]))
        elif moment is None:
            moment = bytearray(body[pointer:pointer + MOMENT_GATES + 2])
            moment[MOMENT_GATE_COUNT:MOMENT_GATE_COUNT + 2] = (1).to_bytes(2, "big")
            moment[MOMENT_WORD_BITS] = 8
            moment[MOMENT_GATES:] = b"\x64\x00"
    blocks.append(bytes(moment))
    data_header = bytearray(body[:MSG_31_HEADER])
    data_header[22] = elevation_number
    data_header[30:32] = len(blocks).to_bytes(2, "big")
    data_header[32:MSG_31_HEADER] = bytes(MSG_31_HEADER - 32)
    at = MSG_31_HEADER
    for i, block in enumerate(blocks):
        data_header[32 + 4 * i:36 + 4 * i] = at.to_bytes(4, "big")
        at += len(block)
    frame = bytearray(record[start:start + 28]) + data_header + b"".join(blocks)
    frame[12:14] = ((len(frame) - TRANSPORT_HEADER) // 2).to_bytes(2, "big")
    frame[28 + 14:28 + 16] = len(data_header + b"".join(blocks)).to_bytes(2, "big")
    return bytes(frame)


def padded_records(packed, input_bytes):
    """LDM records of the bzip2 streams `packed`, each followed by zero bytes (which the reader skips) that bring
    the records to at least `input_bytes` together."""
    each = -(-input_bytes // len(packed))
    padded = [stream + bytes(max(0, each - len(stream) - 4)) for stream in packed]
    return b"".join(len(stream).to_bytes(4, "big", signed=True) + stream for stream in padded)


def one_gate_sweeps(archive, records=60, radials_per_record=1 << 15, input_bytes=200_000):
    """An archive of `records` LDM records, each inflating to `radials_per_record` one-gate radials of `archive`
    (a power of two, so that a record's list of radials is charged what it holds), their elevation numbers 200 and
    201 in turn, so that every radial opens a sweep: 5.6 KB of bzip2 a record, then zero bytes that bring the input
    to at least `input_bytes` (where the read's bound reaches its ceiling). Each sweep is charged only its radial
    and its one-cell grid."""
    pair = one_gate_radial(archive, 200) + one_gate_radial(archive, 201)
    packed = bz2.compress(pair * (radials_per_record // 2))
    return archive[:VOLUME_HEADER] + padded_records([packed] * records, input_bytes)


# An MSG_31 frame's message header fields and its data header's (from the start of the frame).
MESSAGE_JULIAN_DATE = 16
MSG_31_JULIAN_DATE = 28 + 8
MSG_31_AZIMUTH_NUMBER = 28 + 10
MSG_31_AZIMUTH = 28 + 12
MSG_31_ELEVATION = 28 + 24
# A moment block's fields, from its start.
MOMENT_FIRST_GATE_M = 10
MOMENT_GATE_INTERVAL_M = 12
MOMENT_WORD_BITS = 19
MOMENT_SCALE = 20
MOMENT_OFFSET = 24
# 2024-01-01 as days since 1969-12-31.
JULIAN_DATE = 19724


def reflectivity_radial(azimuth_number, azimuth_deg, gates):
    """An MSG_31 frame of one 8-bit REF block of `gates` gates (word 100, 17 dBZ, 250 m apart from 2.125 km), at
    elevation number 1 and 0.5 degrees, its radial status 0 (the start of a sweep), its data header pointing at
    that block alone."""
    block = bytearray(MOMENT_GATES) + bytes([100]) * gates
    block[0:4] = b"DREF"
    block[MOMENT_GATE_COUNT:MOMENT_GATE_COUNT + 2] = gates.to_bytes(2, "big")
    block[MOMENT_FIRST_GATE_M:MOMENT_FIRST_GATE_M + 2] = (2125).to_bytes(2, "big")
    block[MOMENT_GATE_INTERVAL_M:MOMENT_GATE_INTERVAL_M + 2] = (250).to_bytes(2, "big")
    block[MOMENT_WORD_BITS] = 8
    block[MOMENT_SCALE:MOMENT_SCALE + 4] = struct.pack(">f", 2.0)
    block[MOMENT_OFFSET:MOMENT_OFFSET + 4] = struct.pack(">f", 66.0)
    frame = bytearray(28 + MSG_31_HEADER) + block
    frame += bytes(len(frame) % 2)
    frame[12:14] = ((len(frame) - TRANSPORT_HEADER) // 2).to_bytes(2, "big")
    frame[15] = MSG_31
    frame[MESSAGE_JULIAN_DATE:MESSAGE_JULIAN_DATE + 2] = JULIAN_DATE.to_bytes(2, "big")
    frame[28:32] = b"KTST"
    frame[MSG_31_JULIAN_DATE:MSG_31_JULIAN_DATE + 2] = JULIAN_DATE.to_bytes(2, "big")
    frame[MSG_31_AZIMUTH_NUMBER:MSG_31_AZIMUTH_NUMBER + 2] = azimuth_number.to_bytes(2, "big")
    frame[MSG_31_AZIMUTH:MSG_31_AZIMUTH + 4] = struct.pack(">f", azimuth_deg)
    frame[MSG_31_ELEVATION_NUMBER] = 1
    frame[MSG_31_ELEVATION:MSG_31_ELEVATION + 4] = struct.pack(">f", 0.5)
    frame[MSG_31_BLOCK_COUNT:MSG_31_BLOCK_COUNT + 2] = (1).to_bytes(2, "big")
    frame[MSG_31_POINTERS:MSG_31_POINTERS + 4] = MSG_31_HEADER.to_bytes(4, "big")
    return bytes(frame)


def wide_one_radial_sweeps(sweeps, gates=65535, radials_per_record=127, input_bytes=200_000):
    """A volume header, then `sweeps` radials of `reflectivity_radial`, `radials_per_record` to an LDM record (127
    of 65,535 gates fill a record to just under its bound), each starting a sweep (radial status 0), radial k at
    k x 0.5 degrees of azimuth with azimuth number k mod 720 + 1; zero bytes after each bzip2 stream bring the input
    to at least `input_bytes` (where the read's bound reaches its ceiling). Every sweep is one radial of one wide
    moment, its grid as large as its range axis."""
    radials = [reflectivity_radial(k % 720 + 1, k * 0.5 % 360, gates) for k in range(sweeps)]
    records = [b"".join(radials[at:at + radials_per_record]) for at in range(0, sweeps, radials_per_record)]
    with _pool() as pool:
        packed = list(pool.map(bz2.compress, records))
    return b"AR2V0006.001" + bytes(12) + padded_records(packed, input_bytes - VOLUME_HEADER)
