// The symbology block of a Level III product and its one radial packet:
// digital radials (packet 16, a byte per bin) or run-length radials (packet
// 0xAF1F, 4-bit levels), read into raw data levels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "backends/nexrad_level3/decode/error.hpp"
#include "util/grid.hpp"

namespace vorlan::nexrad_level3 {

// radials x bins may not exceed this (a decimal cap).
inline constexpr std::uint64_t GATE_CAP = 4'000'000;

inline constexpr std::uint16_t DIGITAL_RADIAL_PACKET = 16;
inline constexpr std::uint16_t RUN_LENGTH_RADIAL_PACKET = 0xAF1F;

struct RadialSet {
    std::vector<double> azimuths_deg;  // per radial, file order: start + half the width; not reduced mod 360
    Grid<std::uint8_t> levels;         // radials x bins, row i = radial i
    std::uint16_t range_scale = 0;     // payload offset 26, whatever the packet
};

// The radials of the symbology bytes, or the first failure met reading them
// in file order. Allocates the azimuths and the levels grid (bounded by
// GATE_CAP); throws std::bad_alloc when memory runs out.
Result<RadialSet, Level3Error> read_radials(std::span<const std::byte> bytes);

}  // namespace vorlan::nexrad_level3
