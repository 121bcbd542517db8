// Chunk-list joining: the only checks are the two that tell a caller its list
// cannot be one volume in scan order.
#include "backends/nexrad/chunks.hpp"

#include <cstring>
#include <string>

namespace vorlan::nexrad {
namespace {

// The size test comes first, so memcmp never reads past a chunk shorter than four bytes; such a
// chunk never counts as a header.
bool starts_with_ar2v(std::span<const std::byte> chunk) {
    return chunk.size() >= 4 && std::memcmp(chunk.data(), "AR2V", 4) == 0;
}

}  // namespace

ChunkJoiner::ChunkJoiner(std::size_t expected_bytes) { joined_.reserve(expected_bytes); }

ChunkJoiner ChunkJoiner::of(std::vector<std::vector<std::byte>> chunks) {
    // A single chunk is moved in without a copy. It never reaches append, so a late header cannot
    // be recorded for it.
    if (chunks.size() == 1) {
        ChunkJoiner only;
        only.joined_ = std::move(chunks[0]);
        only.chunk_count_ = 1;
        return only;
    }
    std::size_t total = 0;
    for (const auto& chunk : chunks) total += chunk.size();
    ChunkJoiner joiner(total);
    // Each chunk's storage is freed by swapping it with an empty vector as soon as it is copied,
    // so copied chunks do not stay beside the growing buffer.
    for (auto& chunk : chunks) {
        joiner.append(chunk);
        std::vector<std::byte>().swap(chunk);
    }
    return joiner;
}

void ChunkJoiner::append(std::span<const std::byte> chunk) {
    // Only chunks after the first are checked, and only the first hit is kept. Its number counts
    // from zero: for S, I01 and then an AR2V chunk, it is 2.
    if (chunk_count_ != 0 && !first_late_header_ && starts_with_ar2v(chunk)) first_late_header_ = chunk_count_;
    joined_.insert(joined_.end(), chunk.begin(), chunk.end());
    ++chunk_count_;
}

Result<std::vector<std::byte>> ChunkJoiner::finish() && {
    // The empty list is checked before the late header.
    if (chunk_count_ == 0)
        return RadarError::invalid_format("empty chunk list \u2014 pass the volume's chunks in scan order (S, I01.., E)");
    if (first_late_header_)
        return RadarError::invalid_format(
            "chunk " + std::to_string(*first_late_header_) +
            " starts with an AR2V volume header \u2014 the `S` chunk must be first and all chunks must come from a "
            "single volume in scan order");
    return std::move(joined_);
}

Result<std::vector<std::byte>> join_chunks(std::vector<std::vector<std::byte>> chunks) {
    return ChunkJoiner::of(std::move(chunks)).finish();
}

}  // namespace vorlan::nexrad
