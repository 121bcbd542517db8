// How a Level III product is recognised: by its text and message headers
// alone, never by its name.
#pragma once

#include <cstddef>
#include <span>

#include "backends/common/sniff.hpp"

namespace vorlan::nexrad_level3 {

// True when the first 128 bytes hold an AWIPS id line and a known message
// header (also for products decode_level3 refuses); never fails.
bool sniff_level3(std::span<const std::byte> head) noexcept;

// No extensions, magics or path predicate; sniff_level3 on the head.
extern const backends::common::SniffSpec LEVEL3_SNIFF_SPEC;

}  // namespace vorlan::nexrad_level3
