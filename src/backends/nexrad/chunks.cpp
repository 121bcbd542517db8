// Chunk-list joining: the only checks are the two that tell a caller its list
// cannot be one volume in scan order.
#include "backends/nexrad/chunks.hpp"

#include <cstring>
#include <string>

namespace vorlan::nexrad {
namespace {

bool starts_with_ar2v(const std::vector<std::byte>& chunk) {
    return chunk.size() >= 4 && std::memcmp(chunk.data(), "AR2V", 4) == 0;
}

}  // namespace

Result<std::vector<std::byte>> join_chunks(std::vector<std::vector<std::byte>> chunks) {
    if (chunks.empty())
        return RadarError::invalid_format("empty chunk list \u2014 pass the volume's chunks in scan order (S, I01.., E)");
    std::size_t total = chunks[0].size();
    for (std::size_t i = 1; i < chunks.size(); ++i) {
        if (starts_with_ar2v(chunks[i]))
            return RadarError::invalid_format(
                "chunk " + std::to_string(i) +
                " starts with an AR2V volume header \u2014 the `S` chunk must be first and all chunks must come from a "
                "single volume in scan order");
        total += chunks[i].size();
    }
    if (chunks.size() == 1) return std::move(chunks[0]);
    std::vector<std::byte> joined;
    joined.reserve(total);
    for (auto& chunk : chunks) {
        joined.insert(joined.end(), chunk.begin(), chunk.end());
        std::vector<std::byte>().swap(chunk);
    }
    return joined;
}

}  // namespace vorlan::nexrad
