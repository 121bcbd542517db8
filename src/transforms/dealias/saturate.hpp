// Rounding and saturating float-to-integer conversions shared by the
// dealiasing steps; results are fixed for every input, NaN included.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vorlan::dealias {

// Nearest integer, ties to even (0.5 -> 0, 2.5 -> 2, -0.5 -> -0); NaN stays
// NaN. Needs the default rounding mode, which nothing in the module changes.
inline double round_half_even(double value) { return std::nearbyint(value); }

// Truncates towards zero; out-of-range values give the nearest bound, NaN 0.
template <class Int>
Int saturate(double value) {
    if (std::isnan(value)) return 0;
    // Both bounds are powers of two (-min is 2^63 or 2^31, one past max), so
    // the comparisons are exact and every value cast below fits.
    constexpr double above = -static_cast<double>(std::numeric_limits<Int>::min());
    if (value >= above) return std::numeric_limits<Int>::max();
    if (value < static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    return static_cast<Int>(value);
}

inline std::int64_t saturate_int64(double value) { return saturate<std::int64_t>(value); }
inline std::int32_t saturate_int32(double value) { return saturate<std::int32_t>(value); }

// Two's-complement wrap-around arithmetic of 32-bit fold numbers.
inline std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace vorlan::dealias
