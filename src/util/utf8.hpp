// Turning bytes that should be UTF-8 into valid UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace vorlan {

// `bytes` with every maximal invalid subsequence replaced by U+FFFD (the
// Unicode "maximal subpart" practice); valid input is copied unchanged.
std::string utf8_lossy(std::string_view bytes);

}  // namespace vorlan
