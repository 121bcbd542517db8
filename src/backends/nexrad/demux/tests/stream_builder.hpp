// Small crafted Level II inputs for the demultiplexer tests: MSG_31 radials
// with chosen moment blocks, fixed frames of other types, bzip2 LDM records;
// and requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <optional>

#include "backends/nexrad/decode/moment_kind.hpp"
#include "backends/nexrad/demux/request.hpp"

namespace vorlan::nexrad::demux::testing {

struct TestBlock {
    MomentKind kind;
    std::uint8_t word_size;  // 8 or 16
    float scale;
    float offset;
    std::vector<std::uint16_t> words;  // one per gate
    std::uint16_t first_gate_m = 2125;
    std::uint16_t gate_interval_m = 250;
};

struct TestRadial {
    float azimuth = 0.0f;
    float elevation = 0.5f;
    std::uint16_t azimuth_number = 1;
    std::uint8_t elevation_number = 1;
    std::uint32_t collection_ms = 0;
    std::uint16_t julian_date = 19000;
    std::vector<TestBlock> blocks;
};

// A list's values as a plain vector, to compare with expected ones.
template <class T, class Allocator>
std::vector<T> values_of(const std::vector<T, Allocator>& list) {
    return std::vector<T>(list.begin(), list.end());
}

// Where each row goes when radials at `azimuths` are sorted by azimuth: the
// arrival of the radial at each place.
std::vector<std::uint64_t> azimuth_order(std::span<const float> azimuths);

// A request for `kind` into rows x gates words of `width` bits.
MomentRequest make_request(MomentKind kind, std::uint64_t rows, std::uint64_t gates, std::uint8_t width,
                           std::uint16_t fill = 0, std::optional<TargetGrid> target = std::nullopt);

// A block whose gate words are 0, 1, 2, ... (wrapping at the word size).
TestBlock ramp_block(MomentKind kind, std::uint8_t word_size, float scale, float offset, std::size_t gates);

// One MSG_31 frame per radial, back to back.
std::vector<std::byte> msg31_stream(const std::vector<TestRadial>& radials);

// A 2432-byte fixed frame of the given message type with a zero payload.
std::vector<std::byte> fixed_frame(std::uint8_t message_type);

// The concatenation of byte buffers.
std::vector<std::byte> join(std::initializer_list<std::span<const std::byte>> parts);

// A control word and the bzip2-compressed stream: one LDM record.
std::vector<std::byte> ldm_record(std::span<const std::byte> stream);

// The 24-byte "AR2V" volume header followed by the stream (whose zero
// transport header makes it the uncompressed-stream form).
std::vector<std::byte> uncompressed_archive(std::span<const std::byte> stream);

}  // namespace vorlan::nexrad::demux::testing
