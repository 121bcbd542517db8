// How numbers, grid shapes and user-supplied names are written inside error
// and message texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorlan {

// The shortest decimal digits that read back as the same value of the given
// width, positional, never an exponent, no trailing ".0": "2", "0.5", "-132",
// "0.0000001", "-0", "NaN", "inf", "-inf".
std::string format_float(float value);
std::string format_double(double value);

// "(a, b)".
std::string format_shape(std::uint64_t a, std::uint64_t b);

// `text` as a double-quoted literal: '"' and '\' get a backslash; tab, CR, LF
// and NUL read \t \r \n \0; other control characters and the Unicode line
// and paragraph separators read \u{hex} (lower case); bytes that are not
// valid UTF-8 read \x{hex}. Everything else is copied unchanged.
std::string quoted(std::string_view text);

}  // namespace vorlan
