// One Level III digital radial product to a volume of one sweep holding one
// moment, with its raw levels and, for linear products, their encoding.
#pragma once

#include <cstddef>
#include <span>

#include "errors.hpp"
#include "records.hpp"
#include "util/datetime.hpp"

namespace vorlan::nexrad_level3 {

// The product's volume, or RadarError::Decode carrying the display text of
// the Level3Error that stopped decoding; nothing partial. Its two grids are
// charged to a GridBudget of the input's size, which refuses a product near
// GATE_CAP that a small input declares. `now` is the clock
// the scan time is checked against. Runs on the calling thread; throws
// std::bad_alloc when memory runs out (at most 8 MiB of symbology and
// 4 000 000 gates are ever allocated).
Result<VolumeData> decode_level3(std::span<const std::byte> bytes, UtcDateTime now);

// The same against the system clock.
Result<VolumeData> decode_level3(std::span<const std::byte> bytes);

}  // namespace vorlan::nexrad_level3
