// Joining the real-time chunks of one Level II volume into one buffer.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "errors.hpp"

namespace vorlan::nexrad {

// The chunks of one volume (S, then I.., then E) appended to one buffer in
// the order they come, so that no list of them is held beside it: the joined
// buffer is the one copy a chunk call keeps of its input.
class ChunkJoiner {
public:
    // Reserves `expected_bytes`, a hint: the chunks may come to more or less.
    explicit ChunkJoiner(std::size_t expected_bytes = 0);

    // The chunks of `chunks` appended, each released once copied (the only
    // one is taken as it is).
    static ChunkJoiner of(std::vector<std::vector<std::byte>> chunks);

    void append(std::span<const std::byte> chunk);

    std::size_t chunk_count() const noexcept { return chunk_count_; }
    std::span<const std::byte> joined() const noexcept { return joined_; }

    // The chunks joined. Fails with InvalidFormat for no chunk, or for a
    // chunk after the first that starts with an "AR2V" volume header (the
    // first such chunk is named). Order, gaps and duplicates are not checked.
    Result<std::vector<std::byte>> finish() &&;

private:
    std::vector<std::byte> joined_;
    std::size_t chunk_count_ = 0;
    std::optional<std::size_t> first_late_header_;
};

// ChunkJoiner::of(chunks).finish().
Result<std::vector<std::byte>> join_chunks(std::vector<std::vector<std::byte>> chunks);

}  // namespace vorlan::nexrad
