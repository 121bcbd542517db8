// AWIPS id and message header searches over a product's first 128 bytes.
#include "backends/nexrad_level3/decode/header.hpp"

#include <algorithm>
#include <string_view>

#include "backends/common/byte_cursor.hpp"
#include "backends/nexrad_level3/decode/products.hpp"

namespace vorlan::nexrad_level3 {
namespace {

// Only this exact three-byte sequence splits lines.
constexpr std::string_view LINE_END = "\r\r\n";
constexpr std::size_t AWIPS_ID_LENGTH = 6;
// The message code and, 18 bytes on, the FF FF block divider.
constexpr std::size_t DIVIDER_OFFSET = 18;
// An offset i is tried only when 21 bytes from i lie in the searched head, one more than the
// divider read at i + 18 needs.
constexpr std::size_t MIN_HEADER_BYTES = DIVIDER_OFFSET + 3;

// Vertical tab (0B) is not trimmed.
bool is_blank(char c) noexcept { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool is_ascii_alnum(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Strips blanks at both ends only, so an inner space still makes a piece fail is_awips_id.
std::string_view trimmed(std::string_view piece) noexcept {
    while (!piece.empty() && is_blank(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && is_blank(piece.back())) piece.remove_suffix(1);
    return piece;
}

bool is_awips_id(std::string_view piece) noexcept {
    return piece.size() == AWIPS_ID_LENGTH && std::all_of(piece.begin(), piece.end(), is_ascii_alnum);
}

std::uint16_t be16_at(std::span<const std::byte> bytes, std::size_t offset) noexcept {
    ByteCursor cursor(bytes.subspan(offset, 2));
    return cursor.read_be_unchecked<std::uint16_t>();
}

}  // namespace

// Example: a head starting "ABC 12\r\r\nN0QTLX\r\r\n" skips "ABC 12" for its space and returns
// category "N0Q" and site "TLX".
Result<AwipsId, Level3Error> parse_text_header(std::span<const std::byte> bytes) {
    const auto head = bytes.first(std::min(bytes.size(), HEADER_SEARCH_BYTES));
    std::string_view rest(reinterpret_cast<const char*>(head.data()), head.size());
    while (true) {
        const std::size_t end = rest.find(LINE_END);
        // With no line end left, substr takes the whole rest, so the last unterminated piece is
        // still tested before giving up.
        const std::string_view piece = trimmed(rest.substr(0, end));
        if (is_awips_id(piece)) return AwipsId{std::string(piece.substr(0, 3)), std::string(piece.substr(3))};
        if (end == std::string_view::npos) return Level3Error::no_awips_id();
        rest.remove_prefix(end + LINE_END.size());
    }
}

Result<std::uint64_t, Level3Error> find_message_header(std::span<const std::byte> bytes) {
    const std::size_t searched = std::min(bytes.size(), HEADER_SEARCH_BYTES);
    if (searched < MIN_HEADER_BYTES) return Level3Error::no_message_header();
    // For a full 128-byte head i runs from 0 to 107, and the lowest matching offset wins.
    for (std::size_t i = 0; i + MIN_HEADER_BYTES <= searched; ++i) {
        // be16_at reads without checks; the loop bound keeps both two-byte reads inside bytes.
        if (lookup_product(be16_at(bytes, i)) != nullptr && be16_at(bytes, i + DIVIDER_OFFSET) == 0xFFFF) return i;
    }
    return Level3Error::no_message_header();
}

}  // namespace vorlan::nexrad_level3
