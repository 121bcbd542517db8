// LDM framing, the uncompressed-stream test and record decompression.
#include "backends/nexrad/decode/decompress.hpp"
#include "backends/nexrad/decode/framing.hpp"

#include <gtest/gtest.h>

#include "byte_builder.hpp"

namespace vorlan::nexrad {
namespace {

using testing::ar2v_header;
using testing::Bytes;
using testing::bzip2;
using testing::ldm_record;

// A 28-byte buffer with a zero word at 24 counts as uncompressed, and a non-zero word does not.
// With 27 bytes that word is incomplete, so the check fails. An ARCHIVE2 magic followed by 16
// zeros passes because its word at 24 is zero.
TEST(UncompressedStreamTest, NeedsAr2vAndAZeroWordAtTwentyFour) {
    Bytes zero_word = ar2v_header();
    zero_word.u32(0);
    EXPECT_TRUE(is_uncompressed_stream(zero_word));

    Bytes other_word = ar2v_header();
    other_word.u32(5);
    EXPECT_FALSE(is_uncompressed_stream(other_word));

    Bytes short_buffer = ar2v_header();
    short_buffer.zeros(3);
    EXPECT_FALSE(is_uncompressed_stream(short_buffer));

    Bytes archive2;
    archive2.text("ARCHIVE2.001").zeros(16);
    EXPECT_TRUE(is_uncompressed_stream(archive2));
}

// The station is taken from bytes 20 to 23 only when the first is a letter and all four are
// letters or digits, in either case. Spaces, NULs, a hyphen or a leading digit give nullopt, and
// so does a magic that is neither header form.
TEST(HeaderStation, FourLettersOrDigitsStartingWithALetter) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view magic;
        std::string_view station;  // bytes 20-23
        std::optional<std::string> want;
    } cases[] = {
        {"AR2V0001.201", "KLIX", "KLIX"},
        {"ARCHIVE2.031", "k1b2", "k1b2"},
        {"ARCHIVE2.001", "    ", std::nullopt},
        {"ARCHIVE2.000", "\0\0\0\0"sv, std::nullopt},
        {"AR2V0006.001", "1KLX", std::nullopt},
        {"AR2V0006.001", "KL-X", std::nullopt},
        {"XR2V0006.001", "KLIX", std::nullopt},  // no volume header
    };
    // Each case is also checked on its first 23 bytes, which always cuts the station short and so
    // must give nullopt.
    for (const Case& c : cases) {
        Bytes header;
        header.text(c.magic).u32(1).u32(2).text(c.station);
        const std::span<const std::byte> bytes = header;
        EXPECT_EQ(header_station(bytes), c.want) << c.station;
        EXPECT_EQ(header_station(bytes.first(23)), std::nullopt) << c.station;
    }
}

// The date counts days with day 1 as the Unix epoch. For example, 19781 gives 19780 * 86400 =
// 1,708,992,000 s, plus 37,259 s and 293 ms from the millisecond word. Dates 1 to 65535 and
// milliseconds below 86,400,000 are accepted; zero, 65536, a full-day millisecond count and
// all-ones words are rejected.
TEST(HeaderTime, ValidDateAndMillisecondsOfTheDayOnly) {
    struct Case {
        std::string_view magic;
        std::uint32_t date;
        std::uint32_t milliseconds;
        std::optional<UtcDateTime> want;
    } cases[] = {
        {"AR2V0006.160", 19781, 37'259'293, UtcDateTime::from_unix(1'709'029'259, 293'000'000)},
        {"ARCHIVE2.001", 9234, 48'103'364, UtcDateTime::from_unix(797'779'303, 364'000'000)},
        {"AR2V0006.001", 1, 0, UtcDateTime{}},
        {"AR2V0006.001", 65535, 86'399'999, UtcDateTime::from_unix(5'662'223'999, 999'000'000)},
        {"AR2V0006.001", 0, 37'259'293, std::nullopt},
        {"AR2V0006.001", 19781, 86'400'000, std::nullopt},
        {"AR2V0006.001", 19781, 0xFFFF'FFFF, std::nullopt},
        {"AR2V0006.001", 65536, 0, std::nullopt},
        {"AR2V0006.001", 0xFFFF'FFFF, 37'259'293, std::nullopt},
        {"XR2V0006.160", 19781, 37'259'293, std::nullopt},  // no volume header
    };
    for (const Case& c : cases) {
        Bytes header;
        header.text(c.magic).u32(c.date).u32(c.milliseconds).text("KJKL");
        const std::span<const std::byte> bytes = header;
        EXPECT_EQ(header_time(bytes), c.want) << c.date << " " << c.milliseconds;
        EXPECT_EQ(header_time(bytes.first(23)), std::nullopt) << c.date;
    }
}

// Both a 3-byte buffer and a 24-byte header followed by 3 bytes leave no room for a 4-byte control
// word, and both report the unsupported-format error.
TEST(SplitLdmRecords, TooShortForAControlWord) {
    Bytes three;
    three.zeros(3);
    Bytes header_only = ar2v_header();
    header_only.zeros(3);
    for (const Bytes* buffer : {&three, &header_only}) {
        auto spans = split_ldm_records(*buffer);
        ASSERT_FALSE(spans);
        EXPECT_EQ(spans.error().display(), "unsupported NEXRAD record format (LDM expected; CTM not yet supported)");
    }
}

// The error names the control word's offset and counts the word itself: 100 plus 4 gives 104
// needed, with 4 + 50 bytes present. In the second case the word at 38 is INT32_MIN, whose
// magnitude 2,147,483,648 plus 4 gives 2,147,483,652, and only the word's own 4 bytes remain.
TEST(SplitLdmRecords, PayloadPastTheEndCountsFromTheControlWord) {
    Bytes buffer;
    buffer.i32(100).zeros(50);
    auto spans = split_ldm_records(buffer);
    ASSERT_FALSE(spans);
    EXPECT_EQ(spans.error().display(), "unexpected EOF at offset 0: needed 104 bytes, 54 available");

    Bytes after_header = ar2v_header();
    after_header.i32(10).zeros(10).i32(-2147483647 - 1);
    spans = split_ldm_records(after_header);
    ASSERT_FALSE(spans);
    EXPECT_EQ(spans.error().display(), "unexpected EOF at offset 38: needed 2147483652 bytes, 4 available");
}

// A negative word gives a payload of its magnitude, and zero gives an empty record. The 2 trailing
// bytes are too few for a control word and are dropped without error. Offsets step by 4 plus the
// payload: 24, 38, 42.
TEST(SplitLdmRecords, NegativeAndZeroWordsAndTrailingBytes) {
    Bytes buffer = ar2v_header();
    buffer.i32(-10).zeros(10).i32(0).i32(5).zeros(5).zeros(2);
    auto spans = split_ldm_records(buffer);
    ASSERT_TRUE(spans);
    ASSERT_EQ(spans->size(), 3u);
    EXPECT_EQ((*spans)[0].offset, 24u);
    EXPECT_EQ((*spans)[0].payload.size(), 10u);
    // The payload aliases the input buffer just past its control word (24 + 4), so no copy is
    // made.
    EXPECT_EQ((*spans)[0].payload.data(), buffer.bytes().data() + 28);
    EXPECT_EQ((*spans)[1].offset, 38u);
    EXPECT_EQ((*spans)[1].payload.size(), 0u);
    EXPECT_EQ((*spans)[2].offset, 42u);
    EXPECT_EQ((*spans)[2].payload.size(), 5u);
}

// A zero word at 24 marks the stream as uncompressed, while a non-zero word there is split as LDM
// records starting at 24.
TEST(SplitLdmRecords, Ar2vWithNonZeroWordIsSplitFromTwentyFour) {
    Bytes buffer = ar2v_header();
    buffer.i32(0);
    EXPECT_TRUE(is_uncompressed_stream(buffer));
    Bytes split = ar2v_header();
    split.i32(4).zeros(4);
    auto spans = split_ldm_records(split);
    ASSERT_TRUE(spans);
    ASSERT_EQ(spans->size(), 1u);
    EXPECT_EQ((*spans)[0].offset, 24u);
}

// Produces 10,000 bytes from i * 7 truncated to 16 bits, enough data for a real bzip2 stream.
std::vector<std::byte> message_bytes() {
    Bytes content;
    for (int i = 0; i < 5000; ++i) content.u16(static_cast<std::uint16_t>(i * 7));
    return content.bytes();
}

// Decoding stops at the end of the first bzip2 stream, so the 100 zero bytes after it are ignored.
// The 24 passed in is the record's control-word offset.
TEST(DecompressRecord, FirstStreamOnlyTrailingBytesIgnored) {
    const auto content = message_bytes();
    Bytes payload;
    payload.append(bzip2(content)).zeros(100);
    auto out = decompress_record({payload, 24});
    ASSERT_TRUE(out) << out.error().display();
    EXPECT_EQ(*out, content);
}

// Each error names the record offset it was given, here 1234. An empty payload and a half-length
// payload both end before the stream does. XOR-ing bytes 20 to 59 with 0x5a corrupts the
// compressed data, and a payload without the bzip2 signature fails on its header.
TEST(DecompressRecord, FailuresNameTheControlWordOffset) {
    const auto packed = bzip2(message_bytes());
    std::vector<std::byte> corrupt = packed;
    for (std::size_t i = 20; i < 60; ++i) corrupt[i] ^= std::byte{0x5a};
    const std::vector<std::byte> truncated(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2));
    Bytes not_bzip2;
    not_bzip2.text("XYZh9").zeros(40);

    struct Case {
        std::span<const std::byte> payload;
        const char* text;
    } cases[] = {
        {{}, "bzip2 decompression failed at record offset 1234: decompression not finished but EOF reached"},
        {not_bzip2, "bzip2 decompression failed at record offset 1234: bzip2: bz2 header missing"},
        {corrupt, "bzip2 decompression failed at record offset 1234: bzip2: invalid data"},
        {truncated, "bzip2 decompression failed at record offset 1234: decompression not finished but EOF reached"},
    };
    for (const Case& c : cases) {
        auto out = decompress_record({c.payload, 1234});
        ASSERT_FALSE(out) << c.text;
        EXPECT_EQ(out.error().display(), c.text);
    }
}

}  // namespace
}  // namespace vorlan::nexrad
