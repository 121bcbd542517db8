// A chunk list as one fuzz input: each chunk a 32-bit length and its bytes.
// A length past the end takes what is left, so every input is a list.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_input.hpp"

namespace vorlan::fuzz {

inline std::vector<std::vector<std::byte>> parse_chunk_list(std::span<const std::byte> bytes) {
    FuzzInput input(bytes);
    std::vector<std::vector<std::byte>> chunks;
    while (!input.rest().empty()) {
        const auto chunk = input.take_bytes(input.take<std::uint32_t>());
        chunks.emplace_back(chunk.begin(), chunk.end());
    }
    return chunks;
}

inline std::vector<std::byte> encode_chunk_list(const std::vector<std::vector<std::byte>>& chunks) {
    std::vector<std::byte> out;
    for (const auto& chunk : chunks) {
        put(out, static_cast<std::uint32_t>(chunk.size()));
        put_bytes(out, chunk);
    }
    return out;
}

}  // namespace vorlan::fuzz
