// Recognising a format from a file's name and its first bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorlan::backends::common {

// The most bytes `sniff_path` reads from a file.
inline constexpr std::size_t SNIFF_HEAD_BYTES = 128;

// A static description of one format. Magics are byte strings (write them
// with the ""sv literal so embedded NULs count).
struct SniffSpec {
    std::span<const std::string_view> extensions;  // compared ignoring ASCII case
    std::span<const std::string_view> magics;      // prefixes the file must start with
    bool (*path_predicate)(std::string_view path) = nullptr;
    bool (*head_predicate)(std::span<const std::byte> head) = nullptr;
};

// Yes when the head starts with one of `sniff_spec`'s magics, else when its
// head predicate says yes for the head: the content test of `sniff_path`,
// also what an in-memory buffer is tested with.
bool head_matches(std::span<const std::byte> head, const SniffSpec& sniff_spec) noexcept;

// The file's first bytes, by exactly one read of at most SNIFF_HEAD_BYTES
// into `head` (a short read gives fewer, used as they are): how many were
// read, or nothing when the file cannot be opened or read (a FIFO, device or
// socket included). Never throws.
std::optional<std::size_t> read_file_head(const std::string& path,
                                          std::span<std::byte, SNIFF_HEAD_BYTES> head) noexcept;

// Yes when the path's extension matches one of `sniff_spec`'s (no file access),
// else when the path predicate says yes, else, only if `sniff_spec` has magics or
// a head predicate, when the file's first bytes (one read of at most
// SNIFF_HEAD_BYTES) start with a magic or satisfy the head predicate. Every
// failure to open or read answers no; never throws.
bool sniff_path(const std::string& path, const SniffSpec& sniff_spec) noexcept;

}  // namespace vorlan::backends::common
