// Small builders of big-endian bytes, Level II message frames and LDM
// records for tests that need cases real files cannot show.
#pragma once

#include <bzlib.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vorlan::nexrad::testing {

// Growable byte buffer whose appenders return *this so a whole layout can be chained in one
// expression. Every multi-byte value is written big-endian. The implicit span conversion points
// into the vector, so any later append can invalidate a span taken earlier.
class Bytes {
public:
    Bytes& u8(std::uint8_t v) { return raw(&v, 1); }
    Bytes& u16(std::uint16_t v) { return be(v); }
    // The value is cast to the unsigned type of the same width, which keeps its two's-complement
    // bits; for example -12 is written as FF F4.
    Bytes& i16(std::int16_t v) { return be(static_cast<std::uint16_t>(v)); }
    Bytes& u32(std::uint32_t v) { return be(v); }
    Bytes& i32(std::int32_t v) { return be(static_cast<std::uint32_t>(v)); }
    Bytes& u64(std::uint64_t v) { return be(v); }
    // Writes the float's IEEE-754 bit pattern through bit_cast, most significant byte first.
    Bytes& f32(float v) { return be(std::bit_cast<std::uint32_t>(v)); }
    Bytes& text(std::string_view s) { return raw(s.data(), s.size()); }
    // A count of 0 appends nothing.
    Bytes& zeros(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) bytes_.push_back(std::byte{0});
        return *this;
    }
    Bytes& append(std::span<const std::byte> more) {
        for (std::byte b : more) bytes_.push_back(b);
        return *this;
    }
    // Zero-fills up to `size` bytes in all.
    Bytes& pad_to(std::size_t size) { return zeros(size > bytes_.size() ? size - bytes_.size() : 0); }
    // Overwrites a big-endian 16- or 32-bit word at `at`.
    void put_u16(std::size_t at, std::uint16_t v) {
        // Writes in place and never grows the buffer, so at + 2 must not exceed size().
        bytes_[at] = std::byte(v >> 8);
        bytes_[at + 1] = std::byte(v & 0xff);
    }
    void put_u32(std::size_t at, std::uint32_t v) {
        // The high half goes at `at` and the low half at at + 2; for example 5000 becomes 00 00 13
        // 88.
        put_u16(at, static_cast<std::uint16_t>(v >> 16));
        put_u16(at + 2, static_cast<std::uint16_t>(v & 0xffff));
    }
    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::byte>& bytes() const { return bytes_; }
    operator std::span<const std::byte>() const { return bytes_; }

private:
    template <class U>
    Bytes& be(U v) {
        // The shift starts at 8 * (sizeof(U) - 1), which is 24, 16, 8 and 0 for a u32, so the most
        // significant byte comes first; for example u16 1208 (0x04B8) becomes 04 B8.
        for (int shift = 8 * (static_cast<int>(sizeof(U)) - 1); shift >= 0; shift -= 8) {
            bytes_.push_back(std::byte((v >> shift) & 0xff));
        }
        return *this;
    }
    // Copies memory as it lies. Only u8 and text use it, where host byte order cannot matter.
    Bytes& raw(const void* data, std::size_t n) {
        return append({static_cast<const std::byte*>(data), n});
    }
    std::vector<std::byte> bytes_;
};

// The defaults describe a single-segment frame, but type has none and must always be given. Brace
// lists fill the fields in this order.
struct FrameHeader {
    std::uint8_t type;
    std::uint16_t message_size = 1208;  // halfwords of a full fixed frame
    std::uint16_t segment_count = 1;
    std::uint16_t segment_number = 1;
    std::uint16_t sequence_number = 0;
};

// 12 transport bytes and the 16-byte message header.
inline Bytes frame_header(const FrameHeader& h) {
    Bytes b;
    // The 12 transport bytes and the fields up to the segment words take 24 bytes. The segment
    // words on the next line bring the frame header to 28 bytes, which is why the walker tests
    // report payload errors at offset 28.
    b.zeros(12).u16(h.message_size).u8(0).u8(h.type).u16(h.sequence_number).u16(1).u32(0);
    b.u16(h.segment_count).u16(h.segment_number);
    return b;
}

// A 2432-byte fixed frame holding `payload` (zero-padded).
inline Bytes fixed_frame(const FrameHeader& h, std::span<const std::byte> payload = {}) {
    // The 28-byte header is followed by the payload, then padding to 2432 bytes. A payload longer
    // than 2404 bytes is not cut, and message_size keeps its given value whatever the payload
    // length.
    Bytes b = frame_header(h);
    b.append(payload).pad_to(2432);
    return b;
}

// A segment of a segmented message: payload of message_size * 2 - 16 bytes,
// the frame padded to 2432 bytes.
inline Bytes segment_frame(std::uint8_t type, std::uint16_t count, std::uint16_t number, std::uint16_t sequence,
                           std::span<const std::byte> payload) {
    // The declared size covers the 16-byte message header plus the payload. For the walker test's
    // 100-, 60- and 30-byte parts this gives 58, 38 and 23 halfwords, and each decodes back to
    // exactly its part.
    const auto halfwords = static_cast<std::uint16_t>((payload.size() + 16) / 2);
    Bytes b = frame_header({type, halfwords, count, number, sequence});
    b.append(payload).pad_to(2432);
    return b;
}

// The defaults read back as 4 gates of 8-bit words starting at 2.125 km, spaced 0.25 km apart.
struct MomentBlock {
    std::string_view name;  // three bytes
    std::uint16_t gate_count = 4;
    std::uint8_t word_size = 8;
    float scale = 2.0f;
    float offset = 66.0f;
    std::uint16_t first_gate_m = 2125;
    std::uint16_t interval_m = 250;
};

inline Bytes moment_block(const MomentBlock& m) {
    Bytes b;
    // The fixed part is 28 bytes. The msg31 tests see the constants 100 and 16 come out as
    // threshold 10.0 and snr_threshold 2.0.
    b.u8('D').text(m.name).zeros(4).u16(m.gate_count).u16(m.first_gate_m).u16(m.interval_m).u16(100).i16(16);
    b.u8(0).u8(m.word_size).f32(m.scale).f32(m.offset);
    // Data takes gate_count * (word_size / 8) bytes, counting 0, 1, 2… with wraparound at 256. For
    // example, 100 gates of 16-bit words give 200 bytes, and word size 12 gives 1 byte per gate.
    for (std::uint32_t i = 0; i < std::uint32_t{m.gate_count} * (m.word_size / 8); ++i) b.u8(static_cast<std::uint8_t>(i));
    return b;
}

// The default lrtup of 44 equals the bytes written: 20 on the first line and 24 on the second.
// From 52 upward, 8 more bytes follow, and the msg31 test reads their leading 7 as
// zdr_bias_estimate, so the length still matches lrtup.
inline Bytes volume_block(float latitude = 33.65f, std::uint16_t lrtup = 44) {
    Bytes b;
    b.u8('R').text("VOL").u16(lrtup).u8(1).u8(0).f32(latitude).f32(-101.8f).i16(993).u16(20);
    b.f32(-44.0f).f32(700.0f).f32(700.0f).f32(0.1f).f32(60.0f).u16(212).u16(0);
    if (lrtup >= 52) b.u16(7).zeros(6);
    return b;
}

struct Msg31Header {
    std::string_view station = "KTST";
    std::uint32_t collection_ms = 43'200'500;
    std::uint16_t julian_date = 15000;
    std::uint16_t azimuth_number = 1;
    float azimuth = 10.5f;
    std::uint8_t azimuth_spacing = 1;
    std::uint8_t radial_status = 1;
    std::uint8_t elevation_number = 1;
    float elevation = 0.5f;
};

// A MSG_31 data header whose pointers lead to `blocks` laid out in order
// after a table of `pointer_slots` entries (9 or 10); `block_count` defaults
// to the number of blocks.
inline Bytes msg31_body(const Msg31Header& h, const std::vector<Bytes>& blocks, std::size_t pointer_slots = 9,
                        int block_count = -1) {
    Bytes b;
    // These fields and the next two lines take 16, 12 and 4 bytes, so the pointer table always
    // starts at byte 32 of the body.
    b.text(h.station).u32(h.collection_ms).u16(h.julian_date).u16(h.azimuth_number).f32(h.azimuth);
    b.u8(0).u8(0).u16(0).u8(h.azimuth_spacing).u8(h.radial_status).u8(h.elevation_number).u8(1).f32(h.elevation);
    // A block_count different from blocks.size() makes the declared count disagree with the table,
    // as the block-count test needs.
    b.u8(0).u8(0).u16(static_cast<std::uint16_t>(block_count < 0 ? blocks.size() : std::size_t(block_count)));
    // The first block follows the table: at 32 + 4 * 9 = 68 with nine slots, or at 72 with ten.
    std::uint32_t at = static_cast<std::uint32_t>(32 + 4 * pointer_slots);
    // Pointers fill the first slots in block order and later slots are 0. Blocks beyond
    // pointer_slots are still appended but get no pointer.
    for (std::size_t i = 0; i < pointer_slots; ++i) {
        if (i < blocks.size()) {
            b.u32(at);
            at += static_cast<std::uint32_t>(blocks[i].size());
        } else {
            b.u32(0);
        }
    }
    for (const Bytes& block : blocks) b.append(block);
    return b;
}

// A whole MSG_31 frame whose message_size covers the body exactly.
inline Bytes msg31_frame(const Bytes& body) {
    // Rounds up so an odd body is covered. For example, a 101-byte body gives 59 halfwords, that
    // is 118 bytes: 16 header bytes plus 102, counting the pad byte below.
    Bytes b = frame_header({31, static_cast<std::uint16_t>((body.size() + 16 + 1) / 2), 1, 1, 0});
    b.append(body);
    // The pad byte makes the frame length agree with the rounded-up halfword count.
    if (body.size() % 2 != 0) b.u8(0);
    return b;
}

// Compresses in one buffer-to-buffer call with block size 9 and default verbosity and work factor.
// out_size goes in as the capacity and comes back as the compressed length, and any failure throws
// so the test stops.
inline std::vector<std::byte> bzip2(std::span<const std::byte> data) {
    std::vector<char> out(data.size() + data.size() / 100 + 1024);
    auto out_size = static_cast<unsigned>(out.size());
    // The library takes a non-const char pointer, so the input is copied into a mutable vector
    // first.
    std::vector<char> in(reinterpret_cast<const char*>(data.data()), reinterpret_cast<const char*>(data.data()) + data.size());
    if (BZ2_bzBuffToBuffCompress(out.data(), &out_size, in.data(), static_cast<unsigned>(in.size()), 9, 0, 0) != BZ_OK) {
        throw std::runtime_error("bzip2 compression failed in a test");
    }
    std::vector<std::byte> result(out_size);
    std::memcpy(result.data(), out.data(), out_size);
    return result;
}

// A control word (the payload's length, negated when asked) and the payload.
inline Bytes ldm_record(std::span<const std::byte> payload, bool negative = false) {
    Bytes b;
    const auto n = static_cast<std::int32_t>(payload.size());
    b.i32(negative ? -n : n).append(payload);
    return b;
}

// Writes the 24-byte volume header: a 12-character magic, day 1, millisecond 2 and the station, in
// the same positions the framing tests vary. LDM records then start at offset 24.
inline Bytes ar2v_header() {
    Bytes b;
    b.text("AR2V0006.001").u32(1).u32(2).text("KTST");
    return b;
}

}  // namespace vorlan::nexrad::testing
