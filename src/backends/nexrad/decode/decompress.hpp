// One LDM record's bzip2 payload to its message stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../../../util/grid_budget.hpp"
#include "error.hpp"
#include "framing.hpp"

namespace vorlan::nexrad {

// The largest record of a real volume inflates to about 1.4 MB; a payload
// that inflates past this is refused, so a few hundred bytes of bzip2 cannot
// hold more than 8 MiB per worker (eight workers stay well within the memory
// a read of a small input may take).
inline constexpr std::uint64_t MAX_DECOMPRESSED_RECORD_BYTES = std::uint64_t{8} << 20;

// The decompressed first bzip2 stream of the payload (bytes after it are
// ignored). Fails with Decompression at the span's control-word offset: the
// library's error, an unfinished stream (an empty payload included), output
// past MAX_DECOMPRESSED_RECORD_BYTES, or no memory. Shares nothing between
// calls, so any thread may call it.
Result<std::vector<std::byte>, Level2Error> decompress_record(const RecordSpan& span);

// The same into a caller's buffer, reused as working room (its size is kept
// when large enough); returns the stream's length, the valid prefix. Given
// for std::allocator and ChargedAllocator.
template <class Allocator>
Result<std::size_t, Level2Error> decompress_record_into(const RecordSpan& span,
                                                        std::vector<std::byte, Allocator>& output);

// The same, what the record inflates to charged to `budget` as it inflates
// ("decompressed record") by a rule of the record alone (the room it is
// first given, 16 bytes a payload byte, then steps past what it inflates
// to), whatever buffer is reused and however many workers share the budget.
// Throws BudgetRefusal when the budget refuses.
Result<std::size_t, Level2Error> decompress_record_into(const RecordSpan& span, std::vector<std::byte>& output,
                                                        GridBudget& budget);

}  // namespace vorlan::nexrad
