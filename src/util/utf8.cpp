// Lossy UTF-8 decoding after the Unicode table of well-formed byte sequences.
#include "util/utf8.hpp"

#include <cstddef>

namespace vorlan {
namespace {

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
    if (lead == 0xE0) return {2, 0xA0, 0xBF};
    if (lead == 0xED) return {2, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {2, 0x80, 0xBF};
    if (lead == 0xF0) return {3, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {3, 0x80, 0xBF};
    if (lead == 0xF4) return {3, 0x80, 0x8F};
    return {0, 0, 0};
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

}  // namespace vorlan
