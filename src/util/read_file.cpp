#include "read_file.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "input_file.hpp"

namespace vorlan {
namespace {

// Reads `fd` into `buffer` to its end or `max_bytes`, and returns how many
// bytes were read. `Buffer` has size(), data() and resize(n), which keeps
// what it holds.
template <class Buffer>
Result<std::size_t> read_all(int fd, Buffer& buffer, std::size_t expected, std::size_t max_bytes) {
    // One byte past the reported size, so a file that grew or reports no
    // size (procfs) is still read to its end.
    buffer.resize(std::min(expected, max_bytes - 1) + 1);
    std::size_t filled = 0;
    while (filled < max_bytes) {
        if (filled == buffer.size()) buffer.resize(buffer.size() > max_bytes / 2 ? max_bytes : buffer.size() * 2);
        const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return RadarError::from_errno(errno);
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

// Opens `path` and reads it with read_all; allocation failures are Io ENOMEM.
template <class Buffer>
Result<std::size_t> read_into(const std::string& path, Buffer& buffer, std::size_t max_bytes) {
    VORLAN_TRY_ASSIGN(file, open_input_file(path));
    try {
        return read_all(file.descriptor.get(), buffer, static_cast<std::size_t>(file.size_bytes), max_bytes);
    } catch (const std::bad_alloc&) {
        return RadarError::from_errno(ENOMEM);
    } catch (const std::length_error&) {
        return RadarError::from_errno(ENOMEM);
    }
}

}  // namespace

// Grid memory sized as read_all asks, its bytes kept when it grows.
class FileBytesReader {
public:
    std::size_t size() const noexcept { return file_.memory_.columns(); }
    std::byte* data() noexcept { return file_.memory_.data(); }
    void resize(std::size_t bytes) {
        auto larger = Grid<std::byte>::uninitialized(1, bytes);
        if (size() != 0) std::memcpy(larger.data(), data(), std::min(bytes, size()));
        file_.memory_ = std::move(larger);
    }
    FileBytes done(std::size_t filled) && {
        file_.size_ = filled;
        return std::move(file_);
    }

private:
    FileBytes file_;
};

Result<std::vector<std::byte>> read_file_prefix(const std::string& path, std::size_t max_bytes) {
    if (max_bytes == 0) return std::vector<std::byte>{};
    std::vector<std::byte> bytes;
    VORLAN_TRY_ASSIGN(filled, read_into(path, bytes, max_bytes));
    bytes.resize(filled);
    // Only a file that grew while it was read leaves much room behind; the
    // byte of slack of every other read is not worth copying the file for.
    if (bytes.capacity() - filled > filled / 8) bytes.shrink_to_fit();
    return bytes;
}

Result<std::vector<std::byte>> read_whole_file(const std::string& path) {
    return read_file_prefix(path, std::numeric_limits<std::size_t>::max());
}

Result<FileBytes> read_whole_file_bytes(const std::string& path) {
    FileBytesReader reader;
    VORLAN_TRY_ASSIGN(filled, read_into(path, reader, std::numeric_limits<std::size_t>::max()));
    return std::move(reader).done(filled);
}

}  // namespace vorlan
