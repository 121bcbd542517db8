// Level II angle and time conversions shared by the volume metadata and the
// sweeps.
#pragma once

#include <cstdint>

#include "backends/nexrad/decode/radial.hpp"
#include "util/datetime.hpp"

namespace vorlan::nexrad {

// A coverage-pattern cut angle, degrees: bits 3-15 weigh 180 * 2^(k-15)
// each, bits 0-2 are ignored. Exact: (code & ~7) * 180 / 32768.
double cut_elevation_deg(std::uint16_t elevation_angle_code) noexcept;

// The radial's collection time in epoch seconds, NaN when it has none.
double radial_time_seconds(const Radial& radial) noexcept;

}  // namespace vorlan::nexrad
