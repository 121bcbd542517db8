// The exact integer map raw_t = raw_s * multiplier + addend that carries a
// moment's on-wire words onto a requested grid, or the reason it would be lossy.
#pragma once

#include <cstdint>
#include <string>

#include "../../../errors.hpp"
#include "../decode/moment_kind.hpp"
#include "request.hpp"

namespace vorlan::nexrad::demux {

// On-wire encoding of one moment block: physical = (raw - offset) / scale.
// `present` is false when no radial carried the moment; the rest is then
// meaningless.
struct SourceEncoding {
    bool present = false;
    std::uint8_t word_size = 0;  // bits per gate word: 8 or 16
    float scale = 0.0f;
    float offset = 0.0f;
};

struct Remap {
    std::uint32_t multiplier = 1;
    std::uint32_t addend = 0;
};

// Largest code of `kind` at `width` bits: the mask for source words and the
// ceiling of a target grid. 16-bit ZDR uses 11 bits, 16-bit PHI 10.
std::uint32_t max_code(MomentKind kind, std::uint8_t width);

// Same word size and the same bit patterns of scale and offset (so 0.0 and
// -0.0 differ and a NaN equals its own pattern).
bool same_encoding(const SourceEncoding& a, const SourceEncoding& b);

// The refusal text for two encodings that cannot share one output array.
std::string mixed_encodings_text(MomentKind kind, const SourceEncoding& first, const SourceEncoding& second);

// The map from `source` onto the request's target grid, or the identity when
// the request has none (then the word sizes must agree). MomentEncoding error
// when the map is not exact or does not fit the output width.
Result<Remap> remap_for(const MomentRequest& request, const SourceEncoding& source);

}  // namespace vorlan::nexrad::demux
