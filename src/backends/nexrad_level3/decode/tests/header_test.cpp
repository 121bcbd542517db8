// Finding the AWIPS id and the message header, AWIPS prefixes, and the
// product header checks in their order.
#include "backends/nexrad_level3/decode/header.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "backends/nexrad_level3/decode/product_header.hpp"
#include "backends/nexrad_level3/decode/products.hpp"
#include "backends/nexrad_level3/decode/tests/product_builder.hpp"

namespace vorlan::nexrad_level3 {
namespace {

using testing::Bytes;
using testing::ProductFields;

// `offset` filler bytes, then a message code and FF FF 18 bytes further.
Bytes header_at(std::size_t offset, std::size_t total, std::uint16_t code = 94) {
    Bytes b;
    // Puts the code at `offset` and the FF FF divider at offset + 18, so one candidate spans 20
    // bytes.
    b.zeros(offset).u16(code).zeros(16).u16(0xFFFF);
    // Fills with zero bytes up to `total`, which sets the buffer length the search sees.
    b.pad_to(total);
    return b;
}

// A candidate at offset o is accepted only when o + 21 does not pass the limit. For a 200-byte
// buffer the limit is 128: 107 + 21 = 128 is found, while 108 + 21 = 129 is not. For short buffers
// the limit is the length: 21 bytes are enough for offset 0, but 20 bytes are not.
TEST(FindMessageHeader, CandidatesEndTwentyOneBytesBeforeTheSearchLimit) {
    EXPECT_EQ(*find_message_header(header_at(107, 200)), 107u);
    EXPECT_FALSE(find_message_header(header_at(108, 200)));
    EXPECT_EQ(*find_message_header(header_at(0, 21)), 0u);
    EXPECT_FALSE(find_message_header(header_at(0, 20)));
    // An empty buffer yields a failed result, not a crash.
    EXPECT_FALSE(find_message_header({}));
}

TEST(FindMessageHeader, NeedsAKnownCodeAndTheDivider) {
    // A known code without FF FF is skipped; the search goes on at the next byte.
    Bytes b;
    // Code 94 sits at byte 0, but bytes 18–19 are zeros, so it is rejected. Code 19 at byte 32,
    // with FF FF at byte 50, is the first full match.
    b.u16(94).zeros(30).u16(19).zeros(16).u16(0xFFFF).pad_to(128);
    EXPECT_EQ(*find_message_header(b), 32u);
    // Codes outside the table (113, 2) are not headers even with the divider.
    EXPECT_FALSE(find_message_header(header_at(5, 128, 113)));
    EXPECT_FALSE(find_message_header(header_at(5, 128, 2)));
    // A miss comes back as an error result of kind NoMessageHeader; nothing is thrown.
    const auto none = find_message_header(header_at(5, 128, 113));
    EXPECT_EQ(none.error().kind, Level3ErrorKind::NoMessageHeader);
    // The header search accepts these codes even though the Products test shows their packet
    // families have no decoder.
    for (std::uint16_t code : {170, 176, 177}) EXPECT_TRUE(find_message_header(header_at(3, 128, code)));
}

// Renders a parsed id as "category/site", or nullopt on failure, so each case compares a single
// value.
std::optional<std::string> awips_of(std::string_view text) {
    Bytes b;
    b.text(text);
    auto id = parse_text_header(b);
    if (!id) return std::nullopt;
    return id->category + "/" + id->site;
}

// Lines end with CR CR LF and are trimmed of spaces, tabs, CR and LF. The id is the first line
// that is then exactly six letters or digits, split into three and three. Lowercase letters are
// accepted. In the third case, the lines "\x01", "976" and the 18-character WMO line are passed
// over.
TEST(ParseTextHeader, FirstTrimmedLineOfSixLettersOrDigits) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"SDUS54 KOUN 202016\r\r\nN0QTLX\r\r\n", "N0Q/TLX"},
        {"SDUS54 KOUN 202016\r\r\n \tN0QTLX  \r\r\nrest", "N0Q/TLX"},
        {"\x01\r\r\n976 \r\r\nSDUS52 KFFC 071805\r\r\nN0QFFC\r\r\n", "N0Q/FFC"},
        {"n0qtlx", "n0q/tlx"},  // one piece, no separator
        {"SDUS54\r\r\nN0QTLX\r\r\n", "SDU/S54"},  // the first qualifying line wins
        {"N0QTLXX\r\r\n", std::nullopt},
        {"N0-TLX\r\r\n", std::nullopt},
        {"\vN0QTLX\r\r\n", std::nullopt},  // vertical tab is not trimmed
        {"N0QTLX\r\nSDUS54", std::nullopt}, // CR LF ends no line
        {"N0QTLX\r\n", "N0Q/TLX"},          // ... but trims away
        {"", std::nullopt},
    };
    // Streams the input text, so a failing case shows which text broke.
    for (const auto& [text, expected] : cases) EXPECT_EQ(awips_of(text), expected) << text;
    // An empty buffer fails with NoAwipsId.
    EXPECT_EQ(parse_text_header({}).error().kind, Level3ErrorKind::NoAwipsId);
}

// 120 x's plus CR CR LF take bytes 0–122, which puts the id at bytes 123–128, one byte past the
// first 128. With 119 x's the id ends at byte 127 and is found.
TEST(ParseTextHeader, LooksAtTheFirst128BytesOnly) {
    EXPECT_EQ(awips_of(std::string(120, 'x') + "\r\r\nN0QTLX"), std::nullopt);  // the id would end at byte 129
    EXPECT_EQ(awips_of(std::string(119, 'x') + "\r\r\nN0QTLX"), "N0Q/TLX");
}

// The mapping depends on more than the third letter: NAG gives 1 but N3G gives none, and N0B gives
// 0 but N0Q gives none. Matching is case-sensitive in each position shown, so "n0b" and "N0b" both
// give none.
TEST(PrefixIndex, ThirdCharacterChoosesTheAllowedPrefixes) {
    const std::vector<std::pair<std::string, std::optional<std::uint8_t>>> cases = {
        {"N0Q", std::nullopt}, {"N1U", std::nullopt}, {"NBU", 3}, {"N1C", 2}, {"N0B", 0}, {"NAG", 1},
        {"N3G", std::nullopt}, {"N3X", 5}, {"N2K", 4}, {"n0b", std::nullopt}, {"N0b", std::nullopt},
    };
    for (const auto& [category, expected] : cases) EXPECT_EQ(prefix_index(category), expected) << category;
}

TEST(Products, TableRowsAndImplementedFamilies) {
    // Codes outside the table give nullptr, which callers must check before dereferencing.
    EXPECT_EQ(lookup_product(113), nullptr);
    ASSERT_NE(lookup_product(27), nullptr);
    EXPECT_EQ(lookup_product(27)->unit_factor, 0.514444f);
    // Every code here is in the table, so dereferencing the lookup is fine; the test only asks
    // whether its family has a decoder.
    for (std::uint16_t code : {19, 94, 159, 165}) EXPECT_TRUE(packet_family_implemented(*lookup_product(code)));
    for (std::uint16_t code : {170, 172, 173, 174, 175, 176, 177})
        EXPECT_FALSE(packet_family_implemented(*lookup_product(code))) << code;
}

// 2030-01-01 00:00:00 UTC.
const UtcDateTime NOW = *UtcDateTime::from_unix(1'893'456'000);

// If the header parses anyway, EXPECT_FALSE has already recorded the failure. Returning NoAwipsId
// in that case avoids calling error() on a success.
Level3ErrorKind header_failure(const Bytes& bytes) {
    auto header = read_product_header(bytes, NOW);
    EXPECT_FALSE(header.ok());
    return header ? Level3ErrorKind::NoAwipsId : header.error().kind;
}

TEST(ReadProductHeader, ReadsTheFieldsOfAGoodHeader) {
    ProductFields f;
    f.text_header = "SDUS54 KOUN 202016\r\r\nNBUTLX\r\r\n";
    const Bytes bytes = testing::product_header(f);
    // The builder writes the text header, then the 18-byte message header and the 102-byte PDB,
    // which is 120 bytes after the text.
    ASSERT_EQ(bytes.size(), f.text_header.size() + 120);
    auto header = read_product_header(bytes, NOW);
    ASSERT_TRUE(header) << header.error().display();
    // The message header starts right after the text header, so its offset equals the text length.
    EXPECT_EQ(header->message_offset, f.text_header.size());
    EXPECT_EQ(header->product->code, 94);
    EXPECT_EQ(header->awips.category, "NBU");
    EXPECT_EQ(header->awips.site, "TLX");
    EXPECT_EQ(header->prefix_index, 3);
    EXPECT_EQ(header->vcp, 12);
    // Latitude and longitude come from thousandths of a degree: 35333 becomes 35.333 and -97278
    // becomes -97.278.
    EXPECT_EQ(header->latitude, 35.333);
    EXPECT_EQ(header->longitude, -97.278);
    EXPECT_EQ(header->height_feet, 1277);
    EXPECT_EQ(header->elevation_tenths, 5);
    // Day 2013-05-20 plus 73003 s gives 20:16:43, since 72000 s is 20 h and 1003 s is 16 min 43 s.
    EXPECT_EQ(UtcDateTime::from_unix(header->scan_time)->format_iso_seconds(), "2013-05-20T20:16:43Z");
}

TEST(ReadProductHeader, ChecksRunInTheirFixedOrder) {
    // A family without a decoder is refused before the text header is looked for.
    ProductFields no_text;
    no_text.text_header = "";
    no_text.message_code = 176;
    // The message code 176 is refused even with an empty text header, which shows the family check
    // runs before the AWIPS search.
    EXPECT_EQ(header_failure(testing::product_header(no_text)), Level3ErrorKind::FamilyNotImplemented);
    for (std::uint16_t code : {170, 177}) {
        ProductFields f;
        f.message_code = code;
        EXPECT_EQ(header_failure(testing::product_header(f)), Level3ErrorKind::FamilyNotImplemented);
    }

    // H = 0 leaves no room for an id line.
    ProductFields bare;
    bare.text_header = "";
    EXPECT_EQ(header_failure(testing::product_header(bare)), Level3ErrorKind::NoAwipsId);

    // A short buffer fails on its length before any date test.
    ProductFields bad_date;
    bad_date.days = 0;
    Bytes full = testing::product_header(bad_date);
    Bytes cut;
    // Keeps only text + 100 bytes, 20 short of the 120 needed. The length error wins over the bad
    // day 0.
    cut.append(std::span<const std::byte>(full.bytes()).first(bad_date.text_header.size() + 100));
    auto truncated = read_product_header(cut, NOW);
    ASSERT_FALSE(truncated);
    EXPECT_EQ(truncated.error().display(), "truncated before the product description block (" +
                                               std::to_string(cut.size()) + " bytes, need " +
                                               std::to_string(bad_date.text_header.size() + 120) + ")");
    // The same fields in the full buffer fail on the date: day 0 is refused, because day 1 is the
    // epoch.
    EXPECT_EQ(header_failure(full), Level3ErrorKind::ImplausibleScanTime);

    // The date is tested before the product code, the product code before the site.
    ProductFields late;
    // Three faults at once: second 86400 is one past a day's last second, product code 19
    // disagrees with message 94, and latitude is 91°. Each later step clears one fault to expose
    // the next check.
    late.seconds = 86'400;
    late.product_code = 19;
    late.latitude_milli = 91'000;
    EXPECT_EQ(header_failure(testing::product_header(late)), Level3ErrorKind::ImplausibleScanTime);
    late.seconds = 0;
    EXPECT_EQ(header_failure(testing::product_header(late)), Level3ErrorKind::ProductCodeMismatch);
    // Cleared, so the builder writes the message code as the product code.
    late.product_code.reset();
    EXPECT_EQ(header_failure(testing::product_header(late)), Level3ErrorKind::SiteNotOnEarth);
}

TEST(ReadProductHeader, ScanTimeFromDayOneAndAtMostADayAhead) {
    ProductFields epoch;
    epoch.days = 1;
    epoch.seconds = 0;
    EXPECT_EQ(read_product_header(testing::product_header(epoch), NOW)->scan_time, 0);

    // NOW is 1,893,456,000 s, exactly 21,915 days. With day 1 as the epoch, day 21,917 at 00:00 is
    // exactly 86,400 s after NOW.
    const std::int64_t now_s = NOW.unix_seconds();
    ProductFields ahead;
    ahead.days = static_cast<std::uint16_t>(now_s / 86'400 + 2);  // one day after now, 00:00
    ahead.seconds = 0;
    EXPECT_TRUE(read_product_header(testing::product_header(ahead), NOW));
    ahead.seconds = 1;
    // One second later the scan is 86,401 s ahead, which is refused.
    auto future = read_product_header(testing::product_header(ahead), NOW);
    ASSERT_FALSE(future);
    EXPECT_EQ(future.error().display(), "scan time is 1 days in the future");
    // A clock half a second past the minute makes 86401.5 s ahead 86400 whole seconds.
    EXPECT_TRUE(read_product_header(testing::product_header(ahead), *UtcDateTime::from_unix(now_s, 500'000'000)));
}

TEST(ReadProductHeader, SiteMayLieOnThePolesAndTheDateLine) {
    ProductFields edge;
    edge.latitude_milli = 90'000;
    edge.longitude_milli = -180'000;
    // Both bounds are inclusive: latitude 90.000 and longitude -180.000 pass, and 90.001 is
    // refused.
    EXPECT_TRUE(read_product_header(testing::product_header(edge), NOW));
    edge.latitude_milli = 90'001;
    auto off = read_product_header(testing::product_header(edge), NOW);
    ASSERT_FALSE(off);
    EXPECT_EQ(off.error().display(), "site position (90.001, -180) is not on Earth");
}

}  // namespace
}  // namespace vorlan::nexrad_level3
