// Whole-file read into memory, the way every backend takes its input.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "../errors.hpp"
#include "grid.hpp"
#include "input_file.hpp"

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

// read_whole_file of a file opened before: the size it reported then is read
// in pieces, then whatever follows it. One cut since ends at the cut, never
// with the bytes past it that its pieces did not fill.
Result<std::vector<std::byte>> read_opened_file(const InputFile& file);

// A whole file in grid memory, for a reader that holds the bytes only while
// it decodes them: nothing is zeroed before the read, and a large file's
// pages are those of grids (or files) released before, and go back to them.
class FileBytes {
public:
    std::span<const std::byte> bytes() const noexcept { return {memory_.data(), size_}; }

private:
    friend class FileBytesReader;
    Grid<std::byte> memory_;
    std::size_t size_ = 0;
};

// read_whole_file into FileBytes, refused and failing as it does.
Result<FileBytes> read_whole_file_bytes(const std::string& path);

}  // namespace vorlan
