// What the heap hands out for a block, for the copies a read keeps whose
// containers belong to the shared model (strings and lists of std::string
// and std::vector) and so cannot charge where they grow.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorlan::cfradial1 {

// glibc's malloc: 16-byte steps past an 8-byte header, at least 32 bytes;
// a block past the 128 KiB mapping threshold is whole pages of its own.
constexpr std::uint64_t heap_block_bytes(std::uint64_t bytes) noexcept {
    constexpr std::uint64_t MAPPED_FROM = std::uint64_t{128} << 10;
    constexpr std::uint64_t PAGE = 4096;
    if (bytes >= MAPPED_FROM) return (bytes + 16 + PAGE - 1) / PAGE * PAGE;
    return std::max<std::uint64_t>(32, (bytes + 8 + 15) / 16 * 16);
}

// The block a copy of `text` takes: none while it fits in the string itself.
inline std::uint64_t string_block_bytes(const std::string& text) noexcept {
    // libstdc++ keeps up to 15 characters in the string itself.
    constexpr std::size_t IN_PLACE = 15;
    return text.size() <= IN_PLACE ? 0 : heap_block_bytes(text.size() + 1);
}

}  // namespace vorlan::cfradial1
