#include <gtest/gtest.h>

#include "util/utf8.hpp"

namespace vorlan {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubsequence) {
    struct Case {
        std::string_view bytes;
        std::string_view text;
    };
    const Case cases[] = {
        {"KLBB", "KLBB"},
        {"", ""},
        {"K\xC3\xA9X", "K\xC3\xA9X"},                          // two-byte sequence kept
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},              // four-byte sequence kept
        {"\xFF" "ABC", "\xEF\xBF\xBD" "ABC"},                  // invalid lead byte
        {"\xE2\x82" "A", "\xEF\xBF\xBD" "A"},                  // truncated sequence: one replacement
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: each byte
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},              // overlong lead
        {"AB\xE2", "AB\xEF\xBF\xBD"},                          // cut at the end
        {std::string_view("\0\0\0\0", 4), std::string_view("\0\0\0\0", 4)},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_lossy(c.bytes), c.text);
}

}  // namespace
}  // namespace vorlan
