// Turning bytes that should be UTF-8 into valid UTF-8 text, and trimming
// Unicode white space from it.
#pragma once

#include <string>
#include <string_view>

namespace vorlan {

// `bytes` with every maximal invalid subsequence replaced by U+FFFD (the
// Unicode "maximal subpart" practice); valid input is copied unchanged.
std::string utf8_lossy(std::string_view bytes);

// `text` (valid UTF-8) without its trailing / leading and trailing Unicode
// White_Space characters. Views into `text`.
std::string_view trim_trailing_white_space(std::string_view text);
std::string_view trim_white_space(std::string_view text);

}  // namespace vorlan
