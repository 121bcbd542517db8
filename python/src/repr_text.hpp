// Fixed-point number text for the classes' reprs.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace vorlan::py {

// `value` with exactly `decimals` digits after the point, the exact binary
// value rounded to nearest with ties to even (as printf's %.Nf); "NaN",
// "inf" or "-inf" for the special values; a negative zero keeps its sign.
inline std::string fixed_text(double value, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[400];  // the largest double has 309 integer digits
    int length = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace vorlan::py
