// The sweeps a SIGMET RAW file's data records number, counted apart from the
// reader's sweep walk, so that a walk that loses a sweep is seen.
#pragma once

#include <cstddef>
#include <span>

namespace vorlan::fuzz {

// Sweep numbers 1, 2, ... in the order their first data records come, up to
// the task's sweep count, until a record of another number than 0, the
// current sweep's or the next one's; 0 when the headers do not parse.
std::size_t sweeps_in_records(std::span<const std::byte> file);

}  // namespace vorlan::fuzz
