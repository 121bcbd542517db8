// Medians over float32 values with NaN placed last, so every sort is a strict
// weak order and the result is deterministic.
#include "backends/nexrad/medians.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vorlan::nexrad {
namespace {

// A strict weak order: NaN ranks equal to NaN and after every number, while numbers compare with
// <; sorting {2, NaN, 1} gives {1, 2, NaN}.
bool before_nan_last(float a, float b) { return !std::isnan(a) && (std::isnan(b) || a < b); }

}  // namespace

std::optional<double> median_elevation(std::span<const Radial> radials) {
    if (radials.empty()) return std::nullopt;
    std::vector<float> elevations;
    elevations.reserve(radials.size());
    for (const Radial& radial : radials) elevations.push_back(radial.elevation);
    // A stable sort keeps values that compare equal, such as -0.0 and 0.0, in radial order, so the
    // middle values picked never depend on the sort.
    std::stable_sort(elevations.begin(), elevations.end(), before_nan_last);
    const std::size_t middle = elevations.size() / 2;
    if (elevations.size() % 2 == 1) return static_cast<double>(elevations[middle]);
    // For an even count, {0.5, 0.5, 1.4, 1.5} gives middle 2 and (0.5 + 1.4) * 0.5 = 0.95,
    // computed in float32 before widening; a NaN among the two middle values makes the result NaN.
    return static_cast<double>((elevations[middle - 1] + elevations[middle]) * 0.5f);
}

double median_f32(std::span<const float> values) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::vector<float> copy(values.begin(), values.end());
    const auto middle = copy.begin() + static_cast<std::ptrdiff_t>(copy.size() / 2);
    // nth_element puts at `middle` the value a full sort would place there, without sorting the
    // rest; {3, 1, 2, 4} gives index 2, which is 3, the upper median.
    std::nth_element(copy.begin(), middle, copy.end(), before_nan_last);
    return static_cast<double>(*middle);
}

}  // namespace vorlan::nexrad
