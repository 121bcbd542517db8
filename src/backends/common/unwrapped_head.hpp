// The first bytes inside a gzip- or bzip2-compressed input, to tell what a
// compressed file holds without unwrapping all of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vorlan::backends::common {

enum class Compression : std::uint8_t { Gzip, Bzip2 };

// The compressed bytes worth handing to unwrap_head: bzip2 gives nothing
// before its first block is whole, and a block of 900 kB compresses to at
// most about 910,000 bytes.
inline constexpr std::size_t MAX_UNWRAPPED_HEAD_INPUT = std::size_t{1} << 20;

// Decompresses the start of the stream at the start of `input` into `head`
// and answers how many bytes it wrote: head.size(), or fewer when the stream
// ends, the input runs out or the data turns out bad first. Nothing past
// head.size() bytes is decompressed, so a bomb costs no more than that (and
// bzip2 one block of at most 900 kB). Allocates only the library's state;
// never throws.
std::size_t unwrap_head(Compression compression, std::span<const std::byte> input,
                        std::span<std::byte> head) noexcept;

}  // namespace vorlan::backends::common
