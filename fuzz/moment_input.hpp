// A per-moment decode as one fuzz input: the request fields, then the
// record or span bytes. Output shapes stay small (at most 1024 x 2048
// words): a caller asks for its own output size, the input does not.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "backends/nexrad/demux/request.hpp"
#include "fuzz_input.hpp"

namespace vorlan::fuzz {

struct MomentInput {
    nexrad::demux::MomentRequest request;
    bool sort_by_azimuth = false;
    std::span<const std::byte> radar_bytes;
};

inline constexpr std::uint16_t MAX_FUZZ_ROWS = 1024;
inline constexpr std::uint16_t MAX_FUZZ_GATES = 2048;

// Flag bits of the second byte.
inline constexpr std::uint8_t WIDE_WORDS = 1;  // 16-bit output words
inline constexpr std::uint8_t HAS_TARGET = 2;  // remap onto scale and offset
inline constexpr std::uint8_t SORT_BY_AZIMUTH = 4;

inline MomentInput parse_moment_input(std::span<const std::byte> bytes) {
    FuzzInput input(bytes);
    MomentInput parsed;
    auto& request = parsed.request;
    request.kind = static_cast<nexrad::MomentKind>(input.take<std::uint8_t>() % nexrad::MOMENT_KIND_COUNT);
    const auto flags = input.take<std::uint8_t>();
    request.output_width = (flags & WIDE_WORDS) ? 16 : 8;
    parsed.sort_by_azimuth = (flags & SORT_BY_AZIMUTH) != 0;
    request.rows = input.take<std::uint16_t>() % (MAX_FUZZ_ROWS + 1);
    request.gates = input.take<std::uint16_t>() % (MAX_FUZZ_GATES + 1);
    request.fill_value = input.take<std::uint16_t>();
    const auto scale = input.take<float>();
    const auto offset = input.take<float>();
    if (flags & HAS_TARGET) request.target = nexrad::demux::TargetGrid{scale, offset};
    parsed.radar_bytes = input.rest();
    return parsed;
}

inline std::vector<std::byte> encode_moment_input(const nexrad::demux::MomentRequest& request, bool sort_by_azimuth,
                                                  std::span<const std::byte> radar_bytes) {
    std::vector<std::byte> out;
    put(out, static_cast<std::uint8_t>(nexrad::index_of(request.kind)));
    const std::uint8_t flags = (request.output_width == 16 ? WIDE_WORDS : 0) | (request.target ? HAS_TARGET : 0) |
                               (sort_by_azimuth ? SORT_BY_AZIMUTH : 0);
    put(out, flags);
    put(out, static_cast<std::uint16_t>(request.rows));
    put(out, static_cast<std::uint16_t>(request.gates));
    put(out, request.fill_value);
    put(out, request.target ? request.target->scale : 0.0f);
    put(out, request.target ? request.target->offset : 0.0f);
    put_bytes(out, radar_bytes);
    return out;
}

}  // namespace vorlan::fuzz
