// Consecutive LDM records handed to one pool item together.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "framing.hpp"

namespace vorlan::nexrad {

// A buffer may hold millions of records of a few bytes each (an empty bzip2
// stream takes 14), and handing a record to a worker costs more than
// decoding one of them: the workers take such records in runs. A payload
// this short holds no bzip2 block (the smallest takes 37 bytes with its
// stream), so a run inflates to nothing; any other record, which may inflate
// to megabytes, is a run of its own.
inline constexpr std::size_t BLOCKLESS_PAYLOAD_BYTES = 32;
inline constexpr std::size_t RUN_RECORDS = 256;

// The first record of each run of `records`, then records.size().
std::vector<std::size_t> record_run_starts(std::span<const RecordSpan> records);

}  // namespace vorlan::nexrad
