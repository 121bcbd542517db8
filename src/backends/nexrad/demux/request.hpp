// What one per-moment decode was asked for: output shape, word width, fill
// word, moment and optional target grid, checked before any radar byte is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "../../../errors.hpp"
#include "../decode/moment_kind.hpp"

namespace vorlan::nexrad::demux {

// The grid raw words are carried onto: physical = (raw - offset) / scale.
struct TargetGrid {
    float scale;
    float offset;
};

struct MomentRequest {
    std::uint64_t rows = 0;   // ray dimension of the output
    std::uint64_t gates = 0;  // gate dimension of the output
    std::optional<TargetGrid> target;
    std::uint16_t fill_value = 0;   // word of every row no radial writes
    std::uint8_t output_width = 8;  // bits per output word: 8 or 16
    MomentKind kind = MomentKind::Reflectivity;
};

// Outputs above this many words (whatever their width) are refused.
inline constexpr std::uint64_t MAX_OUTPUT_WORDS = std::uint64_t{1} << 30;

// Resolves a caller's moment name (UTF-8): Unicode white space trimmed, ASCII
// letters upper-cased, then a short or ODIM name. Unsupported error naming the
// cleaned name otherwise. Pure; needs no interpreter lock.
Result<MomentKind> resolve_moment_name(std::string_view name);

// Checks the shape and fill value of a request; MomentEncoding error
// otherwise. Pure; needs no interpreter lock.
Result<void> validate_out_shape(const MomentRequest& request);

}  // namespace vorlan::nexrad::demux
