// Plain and bzip2 symbology payloads: the cap, what may follow the stream,
// and broken streams.
#include "backends/nexrad_level3/decode/symbology.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/nexrad_level3/decode/tests/product_builder.hpp"

namespace vorlan::nexrad_level3 {
namespace {

using testing::Bytes;

std::vector<std::byte> counting(std::size_t n) {
    // Bytes i·7 mod 251, a pattern that repeats only every 251 bytes, so a dropped or shifted byte
    // changes the comparison.
    std::vector<std::byte> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = std::byte(i * 7 % 251);
    return v;
}

std::string failure_text(std::span<const std::byte> payload) {
    auto result = decompress_symbology(payload);
    return result ? "ok" : result.error().display();
}

TEST(DecompressSymbology, PlainPayloadsAreCopiedUpToTheCap) {
    // An empty payload decodes to an empty vector.
    EXPECT_TRUE(decompress_symbology({})->empty());
    const std::vector<std::byte> one{std::byte{'B'}};
    // A single 'B' is copied, because only a payload starting with both B and Z is decompressed.
    EXPECT_EQ(*decompress_symbology(one), one);
    const auto plain = counting(1000);
    EXPECT_EQ(*decompress_symbology(plain), plain);

    // A zero-filled buffer does not start with "BZ", so it is taken as plain. Exactly the cap
    // passes, and one byte more fails with PayloadTooLarge.
    std::vector<std::byte> at_cap(SYMBOLOGY_CAP_BYTES);
    EXPECT_EQ(decompress_symbology(at_cap)->size(), SYMBOLOGY_CAP_BYTES);
    at_cap.push_back(std::byte{0});
    EXPECT_EQ(failure_text(at_cap), "uncompressed payload of 8388609 bytes exceeds the 8388608-byte decompression cap");
}

TEST(DecompressSymbology, OnlyZerosAndTheEndOfTextMayFollowTheStream) {
    const auto content = counting(5000);
    const auto packed = testing::bzip2(content);
    // Zeros, a lone 03, or 0D 0D 0A 03 may follow, each optionally followed by zeros. Any other
    // trailer fails with an unexpected-bytes count; 00 03 00 reports 2, not 3.
    const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
        {{}, "ok"},
        {{0, 0, 0}, "ok"},
        {{0x03}, "ok"},
        {{0x03, 0, 0}, "ok"},
        {{0x0D, 0x0D, 0x0A, 0x03}, "ok"},
        {{0x0D, 0x0D, 0x0A, 0x03, 0, 0, 0, 0, 0}, "ok"},
        {{0x0D, 0x0A, 0x03}, "3 unexpected bytes after the bzip2 stream"},
        {{0x03, 0x03}, "2 unexpected bytes after the bzip2 stream"},
        {{0, 0x03, 0}, "2 unexpected bytes after the bzip2 stream"},
    };
    for (const auto& [trailer, expected] : cases) {
        Bytes payload;
        payload.append(packed);
        for (std::uint8_t b : trailer) payload.u8(b);
        EXPECT_EQ(failure_text(payload), expected);
        if (expected == "ok") {
            // A passing case must also yield exactly the original content, so no trailer byte
            // reaches the output.
            EXPECT_EQ(*decompress_symbology(payload), content);
        }
    }
    // A second stream is not decoded: it is trailing bytes.
    Bytes twice;
    twice.append(packed).append(packed);
    // All the bytes of the second stream are counted as unexpected.
    EXPECT_EQ(failure_text(twice), std::to_string(packed.size()) + " unexpected bytes after the bzip2 stream");
}

TEST(DecompressSymbology, BrokenStreamsNameTheirFault) {
    const auto packed = testing::bzip2(counting(5000));
    // Half a stream, or just the two "BZ" bytes, ends with Bzip2Truncated, not a corruption error.
    EXPECT_EQ(failure_text(std::span(packed).first(packed.size() / 2)), "bzip2 stream ends mid-payload");
    EXPECT_EQ(failure_text(std::span(packed).first(2)), "bzip2 stream ends mid-payload");
    Bytes not_bzip2;
    not_bzip2.text("BZ plain bytes that happen to start like bzip2");
    // Text that only starts with "BZ" fails as corrupt, carrying the bzip2 library's own message.
    EXPECT_EQ(failure_text(not_bzip2), "corrupt bzip2 payload: bzip2: bz2 header missing");
    std::vector<std::byte> flipped = packed;
    // Flipping every bit of one middle byte yields the library's invalid-data message.
    flipped[packed.size() / 2] ^= std::byte{0xFF};
    EXPECT_EQ(failure_text(flipped), "corrupt bzip2 payload: bzip2: invalid data");
}

TEST(DecompressSymbology, OutputIsCappedAtEightMebibytes) {
    const auto exact = testing::bzip2(std::vector<std::byte>(SYMBOLOGY_CAP_BYTES));
    // The cap also bounds decompressed output: 8,388,608 zero bytes decode fine, and one more
    // fails with DecompressionCapExceeded.
    EXPECT_EQ(decompress_symbology(exact)->size(), SYMBOLOGY_CAP_BYTES);
    const auto over = testing::bzip2(std::vector<std::byte>(SYMBOLOGY_CAP_BYTES + 1));
    EXPECT_EQ(failure_text(over), "payload exceeds the 8388608-byte decompression cap");
}

}  // namespace
}  // namespace vorlan::nexrad_level3
