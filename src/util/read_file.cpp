#include "read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace vorlan {
namespace {

// Closes the descriptor on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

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
    if (path.find('\0') != std::string::npos) return RadarError::io("file name contained an unexpected NUL byte");
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return RadarError::from_errno(errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return RadarError::from_errno(errno);
    const std::size_t expected = status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
    std::vector<std::byte> bytes;
    try {
        VORLAN_TRY(read_all(file.get(), bytes, expected));
    } catch (const std::bad_alloc&) {
        return RadarError::from_errno(ENOMEM);
    } catch (const std::length_error&) {
        return RadarError::from_errno(ENOMEM);
    }
    return bytes;
}

}  // namespace vorlan
