// The two medians of the Level II conversion: the sweep elevation when no
// coverage-pattern cut names it, and the upper median used for padding.
#pragma once

#include <optional>
#include <span>

#include "backends/nexrad/decode/radial.hpp"

namespace vorlan::nexrad {

// Median of the radials' elevations: the middle value of an odd count, the
// float32 mean (a + b) * 0.5 of the two middle values of an even count;
// nothing for no radials. NaN elevations sort last.
std::optional<double> median_elevation(std::span<const Radial> radials);

// The value at position count / 2 in ascending order (the upper median of an
// even count), widened; NaN for no values. NaN values sort last.
double median_f32(std::span<const float> values);

}  // namespace vorlan::nexrad
