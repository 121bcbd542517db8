// Non-blocking open and the regular-file check shared by every file input.
#include "input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vorlan {
namespace {

const char* special_kind(mode_t mode) noexcept {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "an unknown kind of file";
}

}  // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

Result<FileDescriptor> open_for_input(const std::string& path) {
    if (path.find('\0') != std::string::npos) return RadarError::io("file name contained an unexpected NUL byte");
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) return RadarError::from_errno(errno);
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) < 0) return RadarError::from_errno(errno);
    return file;
}

Result<std::uint64_t> require_regular_file(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return RadarError::from_errno(errno);
    if (S_ISDIR(status.st_mode)) return std::uint64_t{0};
    if (!S_ISREG(status.st_mode))
        return RadarError::io(std::string("not a regular file (") + special_kind(status.st_mode) + ")");
    return status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

Result<InputFile> open_input_file(const std::string& path) {
    VORLAN_TRY_ASSIGN(descriptor, open_for_input(path));
    VORLAN_TRY_ASSIGN(size_bytes, require_regular_file(descriptor.get()));
    return InputFile{std::move(descriptor), size_bytes};
}

}  // namespace vorlan
