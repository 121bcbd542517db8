#include "read_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <new>

#include "input_file.hpp"

namespace vorlan {
namespace {

Result<void> read_all(int fd, std::vector<std::byte>& bytes, std::size_t expected) {
    // One byte past the reported size, so a file that grew or reports no
    // size (procfs) is still read to its end.
    bytes.resize(expected + 1);
    std::size_t filled = 0;
    while (true) {
        if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return RadarError::from_errno(errno);
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    bytes.shrink_to_fit();
    return Ok{};
}

}  // namespace

Result<std::vector<std::byte>> read_whole_file(const std::string& path) {
    VORLAN_TRY_ASSIGN(file, open_input_file(path));
    std::vector<std::byte> bytes;
    try {
        VORLAN_TRY(read_all(file.descriptor.get(), bytes, static_cast<std::size_t>(file.size_bytes)));
    } catch (const std::bad_alloc&) {
        return RadarError::from_errno(ENOMEM);
    } catch (const std::length_error&) {
        return RadarError::from_errno(ENOMEM);
    }
    return bytes;
}

}  // namespace vorlan
