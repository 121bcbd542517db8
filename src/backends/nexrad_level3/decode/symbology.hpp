// A Level III payload to its symbology bytes: plain, or one bzip2 stream
// decoded under a fixed cap with a strict rule on what may follow it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "backends/nexrad_level3/decode/error.hpp"

namespace vorlan::nexrad_level3 {

// The most symbology bytes a product may hold, plain or decompressed (8 MiB).
inline constexpr std::uint64_t SYMBOLOGY_CAP_BYTES = 8'388'608;

// A payload starting "BZ" is decompressed (first stream only; after it only
// zero bytes, 03 or 0D 0D 0A 03 then zeros may follow); any other payload is
// copied as it is. Fails with PayloadTooLarge, Bzip2Truncated,
// DecompressionCapExceeded, CorruptBzip2 or TrailingBytes. Allocates at
// most the cap plus one byte; throws std::bad_alloc when memory runs out.
Result<std::vector<std::byte>, Level3Error> decompress_symbology(std::span<const std::byte> payload);

}  // namespace vorlan::nexrad_level3
