// Lossy UTF-8 decoding after the Unicode table of well-formed byte sequences.
#include "util/utf8.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace vorlan {
namespace {

// The byte sequence appended once in place of each rejected subsequence; the bytes it replaces are
// dropped.
constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

struct LeadRule {
    std::size_t continuation_bytes;
    unsigned char second_low;  // range of the first continuation byte
    unsigned char second_high;
};

// The rule for a lead byte; continuation_bytes 0 for one that starts no
// multi-byte sequence.
LeadRule rule_of(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return {1, 0x80, 0xBF};
    // The narrowed second-byte ranges reject overlong forms (E0, F0), surrogates (ED) and values
    // above U+10FFFF (F4).
    if (lead == 0xE0) return {2, 0xA0, 0xBF};
    if (lead == 0xED) return {2, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {2, 0x80, 0xBF};
    if (lead == 0xF0) return {3, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {3, 0x80, 0xBF};
    if (lead == 0xF4) return {3, 0x80, 0x8F};
    return {0, 0, 0};
}

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Decodes the code point of a well-formed UTF-8 sequence starting at `text[at]`
// and returns it with its length in bytes.
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the lead's payload bits: 0x7F >> 2 is 0x1F for two bytes, 0x0F for three,
    // 0x07 for four. The loop stops at the end of `text`, so a cut sequence is never read past.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length && at + i < text.size(); ++i)
        c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return {c, length};
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            text.push_back(bytes[i++]);
            continue;
        }
        const LeadRule rule = rule_of(lead);
        // Counts the lead plus each accepted continuation byte, so a failure consumes only the
        // maximal subpart. For E0 A0 41, two bytes become one replacement and 41 is copied next.
        std::size_t length = 1;
        bool complete = rule.continuation_bytes > 0;
        for (std::size_t k = 1; complete && k <= rule.continuation_bytes; ++k) {
            if (i + k >= bytes.size()) {
                complete = false;
                break;
            }
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            const unsigned char low = k == 1 ? rule.second_low : 0x80;
            const unsigned char high = k == 1 ? rule.second_high : 0xBF;
            if (next < low || next > high) {
                complete = false;
                break;
            }
            ++length;
        }
        if (complete)
            text.append(bytes.substr(i, length));
        else
            text.append(REPLACEMENT);
        i += length;
    }
    return text;
}

std::string_view trim_trailing_white_space(std::string_view text) {
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        if (!is_white_space(code_point_at(text, start).first)) break;
        text.remove_suffix(text.size() - start);
    }
    return text;
}

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        const auto [c, length] = code_point_at(text, 0);
        if (!is_white_space(c)) break;
        // The min keeps a lead that claims more bytes than remain from overrunning the view.
        text.remove_prefix(std::min(length, text.size()));
    }
    return trim_trailing_white_space(text);
}

}  // namespace vorlan
