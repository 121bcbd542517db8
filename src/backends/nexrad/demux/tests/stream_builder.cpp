// Big-endian writers for the crafted test inputs.
#include "stream_builder.hpp"

#include <bzlib.h>

#include <bit>
#include <cstring>
#include <stdexcept>

#include "backends/nexrad/demux/sweep.hpp"

namespace vorlan::nexrad::demux::testing {
namespace {

// Accumulates bytes big-endian. u8 keeps only the low 8 bits of its argument, so u16 and u32 are
// built by shifting the high part down first.
class Writer {
public:
    void u8(std::uint32_t v) { bytes.push_back(static_cast<std::byte>(v & 0xFF)); }
    void u16(std::uint32_t v) {
        u8(v >> 8);
        u8(v);
    }
    void u32(std::uint32_t v) {
        u16(v >> 16);
        u16(v & 0xFFFF);
    }
    // Writes the float's IEEE bit pattern as a big-endian u32.
    void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
    // Writes the characters with no terminator.
    void text(const char* s) {
        for (; *s != '\0'; ++s) u8(static_cast<unsigned char>(*s));
    }
    void zeros(std::size_t n) { bytes.insert(bytes.end(), n, std::byte{0}); }
    // Overwrites bytes already written, to patch a field once its value is known. Both at and at+1
    // must already be inside bytes.
    void put_u16_at(std::size_t at, std::uint32_t v) {
        bytes[at] = static_cast<std::byte>((v >> 8) & 0xFF);
        bytes[at + 1] = static_cast<std::byte>(v & 0xFF);
    }
    void put_u32_at(std::size_t at, std::uint32_t v) {
        put_u16_at(at, v >> 16);
        put_u16_at(at + 2, v & 0xFFFF);
    }
    std::vector<std::byte> bytes;
};

// Writes 28 bytes: the 12-byte zero transport header, then 16 header bytes. The size field at
// frame offset 12 is left at zero for the caller to fill.
void message_header(Writer& w, std::uint8_t type) {
    w.zeros(12);  // transport header
    w.u16(0);     // message_size, patched later
    w.u8(0);      // channel
    w.u8(type);
    w.u16(1);      // sequence
    w.u16(19000);  // date
    w.u32(0);      // milliseconds
    w.u16(1);      // segment count
    w.u16(1);      // segment number
}

// Writes a data block: 'D', the block name, then the gate count taken from words.size(). Each word
// is written as one byte when word_size is 8 (keeping its low 8 bits) and as two bytes for any
// other size.
void moment_block(Writer& w, const TestBlock& block) {
    w.u8('D');
    const auto name = block_name(block.kind);
    for (char c : name) w.u8(static_cast<unsigned char>(c));
    w.zeros(4);
    w.u16(static_cast<std::uint32_t>(block.words.size()));
    w.u16(block.first_gate_m);
    w.u16(block.gate_interval_m);
    w.u16(0);  // threshold
    w.u16(0);  // SNR threshold
    w.u8(0);   // control flags
    w.u8(block.word_size);
    w.f32(block.scale);
    w.f32(block.offset);
    for (std::uint16_t word : block.words) {
        if (block.word_size == 8) {
            w.u8(word);
        } else {
            w.u16(word);
        }
    }
}

// Writes the message header, the radial header, and a zero-filled pointer table. Each block's
// pointer is patched in just before the block is written. Afterwards the frame is padded to an
// even length and its size field is patched.
void radial_frame(Writer& w, const TestRadial& radial) {
    const std::size_t frame = w.bytes.size();
    message_header(w, 31);
    const std::size_t header = w.bytes.size();
    w.text("KLOT");
    w.u32(radial.collection_ms);
    w.u16(radial.julian_date);
    w.u16(radial.azimuth_number);
    w.f32(radial.azimuth);
    w.u8(0);  // compression indicator
    w.u8(0);  // spare
    w.u16(0);  // radial length
    w.u8(1);  // azimuth spacing
    w.u8(1);  // radial status
    w.u8(radial.elevation_number);
    w.u8(1);  // cut sector
    w.f32(radial.elevation);
    w.u8(0);
    w.u8(0);
    w.u16(static_cast<std::uint32_t>(radial.blocks.size()));
    const std::size_t pointers = w.bytes.size();
    // Nine pointers when the first block sits right after them, ten otherwise.
    w.zeros(radial.blocks.empty() ? 40 : 36);
    for (std::size_t b = 0; b < radial.blocks.size(); ++b) {
        // Each pointer is the block's distance from the end of the 28-byte message header, not
        // from the frame start.
        w.put_u32_at(pointers + 4 * b, static_cast<std::uint32_t>(w.bytes.size() - header));
        moment_block(w, radial.blocks[b]);
    }
    // Pads to an even length, because the size field counts halfwords.
    if ((w.bytes.size() - frame) % 2 != 0) w.u8(0);
    // The size counts halfwords from offset 12 to the end, padding included. For example, a
    // 120-byte frame stores (120 - 12) / 2 = 54.
    w.put_u16_at(frame + 12, static_cast<std::uint32_t>((w.bytes.size() - frame - 12) / 2));
}

}  // namespace

// Sets only the listed fields; every other member keeps its default.
MomentRequest make_request(MomentKind kind, std::uint64_t rows, std::uint64_t gates, std::uint8_t width,
                           std::uint16_t fill, std::optional<TargetGrid> target) {
    MomentRequest request;
    request.rows = rows;
    request.gates = gates;
    request.target = target;
    request.fill_value = fill;
    request.output_width = width;
    request.kind = kind;
    return request;
}

// Gate g holds g mod 256 for 8-bit words and g mod 65536 otherwise. Gate geometry takes
// TestBlock's defaults.
TestBlock ramp_block(MomentKind kind, std::uint8_t word_size, float scale, float offset, std::size_t gates) {
    TestBlock block{kind, word_size, scale, offset, {}};
    for (std::size_t g = 0; g < gates; ++g)
        block.words.push_back(static_cast<std::uint16_t>(word_size == 8 ? g % 256 : g % 65536));
    return block;
}

std::vector<std::byte> msg31_stream(const std::vector<TestRadial>& radials) {
    Writer w;
    for (const auto& radial : radials) radial_frame(w, radial);
    return w.bytes;
}

// The size field is 1208 whatever the type. The zero payload pads the frame to 2432 bytes in all.
std::vector<std::byte> fixed_frame(std::uint8_t message_type) {
    Writer w;
    message_header(w, message_type);
    w.put_u16_at(12, 1208);  // the whole 2416-byte message in halfwords
    w.zeros(2432 - w.bytes.size());
    return w.bytes;
}

std::vector<std::byte> join(std::initializer_list<std::span<const std::byte>> parts) {
    std::vector<std::byte> joined;
    for (auto part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// The output buffer is the input size plus 1% plus 1024 bytes. bzip2 updates length to the
// compressed size. Block size is 9, verbosity 0, and work factor 0 (the library default). The
// input is copied into a char vector because the call takes non-const char pointers. A big-endian
// u32 of the compressed length comes first. Any non-BZ_OK result throws.
std::vector<std::byte> ldm_record(std::span<const std::byte> stream) {
    std::vector<char> compressed(stream.size() + stream.size() / 100 + 1024);
    auto length = static_cast<unsigned>(compressed.size());
    std::vector<char> source(stream.size());
    // Skips memcpy on empty input, where data() may be null.
    if (!stream.empty()) std::memcpy(source.data(), stream.data(), stream.size());
    if (BZ2_bzBuffToBuffCompress(compressed.data(), &length, source.data(), static_cast<unsigned>(source.size()), 9, 0,
                                 0) != BZ_OK)
        throw std::runtime_error("bzip2 compression failed");
    Writer w;
    w.u32(length);
    for (unsigned i = 0; i < length; ++i) w.u8(static_cast<unsigned char>(compressed[i]));
    return w.bytes;
}

// The 12 text bytes plus 12 zero bytes make the 24-byte volume header.
std::vector<std::byte> uncompressed_archive(std::span<const std::byte> stream) {
    Writer w;
    w.text("AR2V0006.001");
    w.zeros(12);
    // The stream's first frame starts with a zero transport header: that is
    // the zero word at byte 24.
    w.bytes.insert(w.bytes.end(), stream.begin(), stream.end());
    return w.bytes;
}

// Pairs each azimuth with its arrival index through azimuth_order_key and sorts the keys with
// argsort_by_azimuth. Callers compare the result to arrival indices, so after the sort the vector
// holds those indices.
std::vector<std::uint64_t> azimuth_order(std::span<const float> azimuths) {
    std::vector<std::uint64_t> keys;
    for (std::size_t i = 0; i < azimuths.size(); ++i) keys.push_back(azimuth_order_key(azimuths[i], i));
    argsort_by_azimuth(keys);
    return keys;
}

}  // namespace vorlan::nexrad::demux::testing
