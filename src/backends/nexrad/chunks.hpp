// Joining the real-time chunks of one Level II volume into one buffer.
#pragma once

#include <cstddef>
#include <vector>

#include "errors.hpp"

namespace vorlan::nexrad {

// The chunks (S, then I.., then E) concatenated in list order, in one buffer
// allocated once. Fails with InvalidFormat for an empty list, or for a chunk
// after the first that starts with an "AR2V" volume header (the first such
// chunk is named). Order, gaps and duplicates are not checked. The chunks are
// released as they are copied.
Result<std::vector<std::byte>> join_chunks(std::vector<std::vector<std::byte>> chunks);

}  // namespace vorlan::nexrad
