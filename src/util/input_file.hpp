// Opening a path as input without ever blocking or reading forever: a FIFO
// without a writer would hang the open (with the interpreter lock held), and
// a device such as /dev/zero would be read until memory runs out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "../errors.hpp"

namespace vorlan {

// Closes its descriptor on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

// The start of the Io text that refuses a FIFO, device or socket.
inline constexpr std::string_view NOT_REGULAR_FILE = "not a regular file (";

// `path` opened read-only and close-on-exec. The open does not wait for a
// FIFO's writer (O_NONBLOCK, cleared again before returning). Io "file name
// contained an unexpected NUL byte" for a path holding a NUL (never cut at
// it), Io "not a regular file (a socket)" for a socket (which the system
// refuses to open), else Io with the system's error when the open fails.
Result<FileDescriptor> open_for_input(const std::string& path);

// The size in bytes of the open file `fd`. Anything but a regular file fails
// before a byte is read: a directory with Io "Is a directory (os error 21)",
// the system's text that reading one gives, so that no library ever sees
// it; a FIFO, character device, block device or socket with Io "not a
// regular file (a FIFO)" (and so on).
Result<std::uint64_t> require_regular_file(int fd);

// True for the refusal of a FIFO, device or socket above.
bool is_not_regular_file(const RadarError& error) noexcept;

// An open regular file and its size.
struct InputFile {
    FileDescriptor descriptor;
    std::uint64_t size_bytes = 0;
};

// open_for_input, then require_regular_file.
Result<InputFile> open_input_file(const std::string& path);

}  // namespace vorlan
