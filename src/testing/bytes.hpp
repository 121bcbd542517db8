// Test-only byte fixtures written as text.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vorlan::testing {

// The characters of `text` as bytes, one for one.
inline std::vector<std::byte> bytes_of(std::string_view text) {
    std::vector<std::byte> bytes;
    for (char c : text) bytes.push_back(static_cast<std::byte>(c));
    return bytes;
}

}  // namespace vorlan::testing
