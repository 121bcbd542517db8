/*
 * Decides whether a path belongs to one format by the cheapest test first: the extension (ASCII
 * case ignored), then the path predicate, and only when the SniffSpec has magics or a head
 * predicate does it open the file for one read of at most SNIFF_HEAD_BYTES. The bytes read go to
 * head_matches, which tries each magic as a prefix before the head predicate; in-memory buffers
 * use the same test directly. Nothing is shared between calls, and every failure (no memory, no
 * file, unreadable file) becomes "no" instead of an error.
 */
#include "sniff.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "../../util/file_name.hpp"
#include "../../util/input_file.hpp"

namespace vorlan::backends::common {
namespace {

// Shifts only 'A'..'Z' down to 'a'..'z'; every other byte, including each byte of a multi-byte
// UTF-8 character, passes through unchanged.
char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only A-Z fold, so a non-ASCII or invalid UTF-8 extension never matches the
// ASCII extensions of a SniffSpec.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
    // The size check comes first because the three-iterator std::equal assumes b has at least
    // a.size() characters.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool extension_matches(std::string_view path, const SniffSpec& sniff_spec) noexcept {
    const auto extension = extension_of(path);
    // A path without an extension can still match through the predicates or the file's content.
    if (!extension) return false;
    return std::any_of(sniff_spec.extensions.begin(), sniff_spec.extensions.end(),
                       [&](std::string_view wanted) { return equal_ignoring_ascii_case(*extension, wanted); });
}

}  // namespace

bool head_matches(std::span<const std::byte> head, const SniffSpec& sniff_spec) noexcept {
    // A magic longer than the head cannot match, so a one-byte file never matches a two-byte
    // magic.
    for (std::string_view magic : sniff_spec.magics)
        if (head.size() >= magic.size() && std::memcmp(head.data(), magic.data(), magic.size()) == 0) return true;
    // The predicate gets the head as read, which may be shorter than SNIFF_HEAD_BYTES or even
    // empty.
    return sniff_spec.head_predicate != nullptr && sniff_spec.head_predicate(head);
}

std::optional<std::size_t> read_file_head(const std::string& path,
                                          std::span<std::byte, SNIFF_HEAD_BYTES> head) noexcept {
    ssize_t got = -1;
    try {
        // A FIFO or device is no file of any format: it is never read.
        auto file = open_input_file(path);
        if (!file) return std::nullopt;
        // One plain read with no retry, so a short read gives a short head.
        got = ::read(file->descriptor.get(), head.data(), head.size());
    } catch (const std::bad_alloc&) {
        return std::nullopt;  // no memory for the error text of a failed open
    }
    // A failed read, such as reading a directory, counts like a failed open.
    if (got < 0) return std::nullopt;
    return static_cast<std::size_t>(got);
}

bool sniff_path(const std::string& path, const SniffSpec& sniff_spec) noexcept {
    // Needs no I/O, so a matching name answers yes even for a file that does not exist.
    if (extension_matches(path, sniff_spec)) return true;
    if (sniff_spec.path_predicate != nullptr && sniff_spec.path_predicate(path)) return true;
    // With no content test there is nothing to gain from opening the file.
    if (sniff_spec.magics.empty() && sniff_spec.head_predicate == nullptr) return false;

    std::array<std::byte, SNIFF_HEAD_BYTES> head{};
    const auto got = read_file_head(path, head);
    // Only the first *got bytes are passed on, so the zero fill of `head` is never seen by the
    // matchers.
    return got && head_matches(std::span<const std::byte>(head.data(), *got), sniff_spec);
}

}  // namespace vorlan::backends::common
