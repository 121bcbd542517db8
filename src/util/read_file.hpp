// Whole-file read into memory, the way every backend takes its input.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "../errors.hpp"

namespace vorlan {

// The whole file at `path`. A path holding a NUL byte fails with Io "file name
// contained an unexpected NUL byte" (never truncated at the NUL); a FIFO,
// device or socket with Io "not a regular file (...)" before any read, so
// none can block or feed the read forever; open, read and allocation
// failures with Io "<system message> (os error N)".
// Allocates the file's size once (grows only for files that report no size).
Result<std::vector<std::byte>> read_whole_file(const std::string& path);

// The first `max_bytes` bytes of the file at `path` (all of a shorter one),
// refused and failing as read_whole_file does; allocates at most
// `max_bytes`.
Result<std::vector<std::byte>> read_file_prefix(const std::string& path, std::size_t max_bytes);

}  // namespace vorlan
