// What a built sweep keeps whatever its size, charged beside its grids so
// that millions of tiny sweeps cost what they hold.
#pragma once

#include <cstdint>
#include <string>

#include "records.hpp"

namespace vorlan::backends::common {

// The least heap block, its header included.
inline constexpr std::uint64_t HEAP_BLOCK_BYTES = 32;

// The heap block `bytes` take, its header included: glibc's 16-byte steps.
constexpr std::uint64_t heap_block_bytes(std::uint64_t bytes) noexcept {
    return bytes + 8 <= HEAP_BLOCK_BYTES ? HEAP_BLOCK_BYTES : (bytes + 8 + 15) / 16 * 16;
}
// A built sweep, twice (the built list and the volume handed to Python hold
// it while it moves), its four coordinate lists' blocks, and the name and
// fixed angle its volume's metadata keeps of it.
inline constexpr std::uint64_t BUILT_SWEEP_BYTES =
    2 * sizeof(SweepData) + 4 * HEAP_BLOCK_BYTES + sizeof(std::string) + sizeof(double);
// A moment in its sweep's map: the moment, its key, the node's link and hash,
// a bucket, and the blocks of its grid and raw levels.
inline constexpr std::uint64_t BUILT_MOMENT_BYTES =
    sizeof(MomentData) + sizeof(std::string) + 3 * sizeof(void*) + 2 * HEAP_BLOCK_BYTES;

}  // namespace vorlan::backends::common
