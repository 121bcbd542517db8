#include "read_file.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>

#include "input_file.hpp"

namespace vorlan {
namespace {

Result<void> read_all(int fd, std::vector<std::byte>& bytes, std::size_t expected, std::size_t max_bytes) {
    // One byte past the reported size, so a file that grew or reports no
    // size (procfs) is still read to its end.
    bytes.resize(std::min(expected, max_bytes - 1) + 1);
    std::size_t filled = 0;
    while (filled < max_bytes) {
        if (filled == bytes.size()) bytes.resize(bytes.size() > max_bytes / 2 ? max_bytes : bytes.size() * 2);
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return RadarError::from_errno(errno);
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    // Only a file that grew while it was read leaves much room behind; the
    // byte of slack of every other read is not worth copying the file for.
    if (bytes.capacity() - filled > filled / 8) bytes.shrink_to_fit();
    return Ok{};
}

}  // namespace

Result<std::vector<std::byte>> read_file_prefix(const std::string& path, std::size_t max_bytes) {
    if (max_bytes == 0) return std::vector<std::byte>{};
    VORLAN_TRY_ASSIGN(file, open_input_file(path));
    std::vector<std::byte> bytes;
    try {
        VORLAN_TRY(read_all(file.descriptor.get(), bytes, static_cast<std::size_t>(file.size_bytes), max_bytes));
    } catch (const std::bad_alloc&) {
        return RadarError::from_errno(ENOMEM);
    } catch (const std::length_error&) {
        return RadarError::from_errno(ENOMEM);
    }
    return bytes;
}

Result<std::vector<std::byte>> read_whole_file(const std::string& path) {
    return read_file_prefix(path, std::numeric_limits<std::size_t>::max());
}

}  // namespace vorlan
