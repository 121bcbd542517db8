/*
 * Pins the exact texts of format_float, format_double, format_shape and quoted, with one expected
 * string per case.
 */
#include "util/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorlan {
namespace {

TEST(FormatFloat, ShortestPositionalDigitsOfItsOwnWidth) {
    // 1e30f has the single digit 1 and exponent 30, so 30 zeros follow it. denorm_min's shortest
    // digits are 1e-45, giving "0." with 44 zeros and a 1. NaN loses its sign.
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {2.0f, "2"},
        {0.5f, "0.5"},
        {-132.0f, "-132"},
        {1e-7f, "0.0000001"},
        {0.1f, "0.1"},  // not 0.100000001490116: shortest for float, not double
        {0.0f, "0"},
        {-0.0f, "-0"},
        {123.456f, "123.456"},
        {1e30f, "1000000000000000000000000000000"},
        {16777216.0f, "16777216"},
        {std::numeric_limits<float>::denorm_min(),
         "0.000000000000000000000000000000000000000000001"},
        {std::nanf(""), "NaN"},
        {-std::nanf(""), "NaN"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_float(c.value), c.text) << c.text;
}

TEST(FormatFloat, DoubleKeepsItsOwnShortestDigits) {
    EXPECT_EQ(format_double(0.1), "0.1");
    // Widening 0.1f keeps the float's exact value, whose shortest double digits are longer than
    // "0.1".
    EXPECT_EQ(format_double(static_cast<double>(0.1f)), "0.10000000149011612");
    EXPECT_EQ(format_double(1e21), "1000000000000000000000");
    EXPECT_EQ(format_double(-2.5e-5), "-0.000025");
    // The largest double has 309 digits before the point, all written out because no exponent is
    // used.
    EXPECT_EQ(format_double(std::numeric_limits<double>::max()).size(), 309u);
}

TEST(FormatShape, ParenthesisedPair) {
    EXPECT_EQ(format_shape(360, 920), "(360, 920)");
    EXPECT_EQ(format_shape(0, 18446744073709551615u), "(0, 18446744073709551615)");
}

TEST(Quoted, EscapesQuotesBackslashesAndControls) {
    using namespace std::string_view_literals;
    // Bytes that fail UTF-8 decoding are escaped one at a time, so the overlong pair and the
    // surrogate give one \x{..} per byte. A valid multibyte control is escaped by its code point.
    struct Case {
        std::string_view text;
        const char* literal;
    } cases[] = {
        {"", R"("")"},
        {"DBZ", R"("DBZ")"},
        {R"(a"b\c)", R"("a\"b\\c")"},
        {"\t\r\n"sv, R"("\t\r\n")"},
        {"a\0b"sv, R"("a\0b")"},
        {"\x1b\x7f", R"("\u{1b}\u{7f}")"},
        {"\xc2\x85", R"("\u{85}")"},              // C1 control NEL
        {"\xe2\x80\xa8", R"("\u{2028}")"},        // line separator
        {"caf\xc3\xa9 \xe2\x80\x94", "\"caf\xc3\xa9 \xe2\x80\x94\""},  // printable text unchanged
        {"'", R"("'")"},
        {"\xff" "a", R"("\x{ff}a")"},             // not UTF-8
        {"\xc0\x80", R"("\x{c0}\x{80}")"},        // overlong NUL
        {"\xed\xa0\x80", R"("\x{ed}\x{a0}\x{80}")"},  // surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(quoted(c.text), c.literal) << c.literal;
}

}  // namespace
}  // namespace vorlan
