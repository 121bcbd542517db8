#include "read_file.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "pool.hpp"

namespace vorlan {
namespace {

// Pieces in which the size a file reports is read, on the pool's workers
// too: one read() into memory that other cores read last (the previous
// read's workers) took 0.55-0.65 ms for a 3.7 MB file, the pieces on eight
// workers 0.2-0.25 ms.
constexpr std::size_t PIECE_BYTES = std::size_t{256} << 10;

// Reads bytes [at, end) of `fd` into `into` + at, and returns where they
// ended: before `end` only at the end of the file.
Result<std::size_t> read_span(int fd, std::byte* into, std::size_t at, std::size_t end) {
    while (at < end) {
        const ssize_t got = ::pread(fd, into + at, end - at, static_cast<off_t>(at));
        if (got < 0) {
            if (errno == EINTR) continue;
            return RadarError::from_errno(errno);
        }
        if (got == 0) break;
        at += static_cast<std::size_t>(got);
    }
    return at;
}

// Reads the first `size` bytes of `fd` into `into` in pieces, spread as
// `spread` says, and returns how many came before the end of the file.
Result<std::size_t> read_in_pieces(int fd, std::byte* into, std::size_t size, pool::Spread spread) {
    const std::size_t pieces = (size + PIECE_BYTES - 1) / PIECE_BYTES;
    std::vector<std::size_t> ends(pieces);
    VORLAN_TRY((pool::for_each_index<RadarError>(
        pieces,
        [&](std::size_t k) -> Result<void> {
            VORLAN_TRY_ASSIGN(end, read_span(fd, into, k * PIECE_BYTES, std::min(size, (k + 1) * PIECE_BYTES)));
            ends[k] = end;
            return Ok{};
        },
        spread)));
    // A file cut short while it was read ends at its first short piece.
    for (std::size_t k = 0; k < pieces; ++k)
        if (ends[k] < std::min(size, (k + 1) * PIECE_BYTES)) return ends[k];
    return size;
}

// Reads `fd` into `buffer` to its end or `max_bytes`, and returns how many
// bytes were read: the `expected` bytes the file reports in pieces, spread as
// `spread` says, then any more one read after another. `Buffer` has size(),
// data() and resize(n), which keeps what it holds.
template <class Buffer>
Result<std::size_t> read_all(int fd, Buffer& buffer, std::size_t expected, std::size_t max_bytes, pool::Spread spread) {
    // One byte past the reported size, so a file that grew or reports no
    // size (procfs) is still read to its end.
    buffer.resize(std::min(expected, max_bytes - 1) + 1);
    const std::size_t reported = std::min(expected, max_bytes);
    VORLAN_TRY_ASSIGN(filled, read_in_pieces(fd, buffer.data(), reported, spread));
    if (filled < reported) return filled;
    while (filled < max_bytes) {
        if (filled == buffer.size()) buffer.resize(buffer.size() > max_bytes / 2 ? max_bytes : buffer.size() * 2);
        VORLAN_TRY_ASSIGN(end, read_span(fd, buffer.data(), filled, buffer.size()));
        if (end < buffer.size()) return end;
        filled = end;
    }
    return filled;
}

// Reads `file` with read_all; allocation failures are Io ENOMEM.
template <class Buffer>
Result<std::size_t> read_into(const InputFile& file, Buffer& buffer, std::size_t max_bytes) {
    const auto expected = static_cast<std::size_t>(file.size_bytes);
    try {
        // Writing each byte once pays for the workers at the size a grid's build does.
        return read_all(file.descriptor.get(), buffer, expected, max_bytes,
                        pool::spread_for_grid_bytes(std::min(expected, max_bytes)));
    } catch (const std::bad_alloc&) {
        return RadarError::from_errno(ENOMEM);
    } catch (const std::length_error&) {
        return RadarError::from_errno(ENOMEM);
    }
}

// The first `max_bytes` bytes of `file`, as read_file_prefix gives them.
Result<std::vector<std::byte>> read_prefix_of(const InputFile& file, std::size_t max_bytes) {
    std::vector<std::byte> bytes;
    VORLAN_TRY_ASSIGN(filled, read_into(file, bytes, max_bytes));
    bytes.resize(filled);
    // Only a file that grew while it was read leaves much room behind; the
    // byte of slack of every other read is not worth copying the file for.
    if (bytes.capacity() - filled > filled / 8) bytes.shrink_to_fit();
    return bytes;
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
    VORLAN_TRY_ASSIGN(file, open_input_file(path));
    return read_prefix_of(file, max_bytes);
}

Result<std::vector<std::byte>> read_whole_file(const std::string& path) {
    return read_file_prefix(path, std::numeric_limits<std::size_t>::max());
}

Result<std::vector<std::byte>> read_opened_file(const InputFile& file) {
    return read_prefix_of(file, std::numeric_limits<std::size_t>::max());
}

Result<FileBytes> read_whole_file_bytes(const std::string& path) {
    VORLAN_TRY_ASSIGN(file, open_input_file(path));
    FileBytesReader reader;
    VORLAN_TRY_ASSIGN(filled, read_into(file, reader, std::numeric_limits<std::size_t>::max()));
    return std::move(reader).done(filled);
}

}  // namespace vorlan
