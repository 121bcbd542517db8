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

// The closing parenthesis completes NOT_REGULAR_FILE, e.g. "not a regular file (a socket)", which
// is_not_regular_file matches by prefix.
RadarError not_regular_file(mode_t mode) {
    return RadarError::io(std::string(NOT_REGULAR_FILE) + special_kind(mode) + ")");
}

}  // namespace

// Closes only a valid descriptor; a moved-from one holds -1, so the descriptor is never closed
// twice.
FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

Result<FileDescriptor> open_for_input(const std::string& path) {
    // c_str() would end the path at the NUL and open a different, shorter name.
    if (path.find('\0') != std::string::npos) return RadarError::io("file name contained an unexpected NUL byte");
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        // Saved at once, since the stat below may overwrite errno.
        const int open_error = errno;
        // A socket cannot be opened at all (ENXIO), so it is named from the path.
        struct stat status {};
        if (open_error == ENXIO && ::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode))
            return not_regular_file(status.st_mode);
        return RadarError::from_errno(open_error);
    }
    // O_NONBLOCK served only the open; clearing it lets later reads block as usual. On failure the
    // descriptor is closed by its destructor.
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) < 0) return RadarError::from_errno(errno);
    return file;
}

Result<std::uint64_t> require_regular_file(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return RadarError::from_errno(errno);
    if (S_ISDIR(status.st_mode)) return RadarError::from_errno(EISDIR);
    if (!S_ISREG(status.st_mode)) return not_regular_file(status.st_mode);
    // A negative st_size is reported as 0.
    return status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

bool is_not_regular_file(const RadarError& error) noexcept {
    return error.kind == ErrorKind::Io && std::string_view(error.text).starts_with(NOT_REGULAR_FILE);
}

Result<InputFile> open_input_file(const std::string& path) {
    // Either failure returns early; if the regular-file check fails, the descriptor is closed as
    // it goes out of scope.
    VORLAN_TRY_ASSIGN(descriptor, open_for_input(path));
    VORLAN_TRY_ASSIGN(size_bytes, require_regular_file(descriptor.get()));
    return InputFile{std::move(descriptor), size_bytes};
}

}  // namespace vorlan
