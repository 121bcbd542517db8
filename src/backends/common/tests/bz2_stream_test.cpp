// Single-stream bzip2 decoding and its output bound.
#include "backends/common/bz2_stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "backends/nexrad/decode/tests/byte_builder.hpp"

namespace vorlan {
namespace {

using nexrad::testing::bzip2;

// A buffer of n zero bytes, which bzip2 compresses very well.
std::vector<std::byte> zeros(std::size_t n) { return std::vector<std::byte>(n); }

// The caller's 16-byte buffer is enlarged to fit the million decoded bytes; out may end up longer
// than the result, so only its first *length bytes are compared.
TEST(Bz2Stream, OutputGrowsPastTheReservation) {
    const auto packed = bzip2(zeros(1'000'000));
    std::vector<std::byte> out(16);
    auto length = Bz2Stream::create()->decompress_into(packed, out, 10'000'000);
    ASSERT_TRUE(length) << length.error().text;
    EXPECT_EQ(*length, 1'000'000u);
    EXPECT_EQ(std::vector<std::byte>(out.begin(), out.begin() + 1'000'000), zeros(1'000'000));

    // A buffer already large enough is used as it is.
    const auto small = bzip2(std::vector<std::byte>(10, std::byte{7}));
    // Recorded so the test can show the already large buffer is not resized for a 10-byte result.
    const std::size_t room = out.size();
    length = Bz2Stream::create()->decompress_into(small, out, 10'000'000);
    ASSERT_TRUE(length);
    EXPECT_EQ(*length, 10u);
    EXPECT_EQ(out.size(), room);
    EXPECT_EQ(out[9], std::byte{7});
}

TEST(Bz2Stream, LargeOutputGrowsInsideOneReservationOfTheBound) {
    // Past 8 MiB a doubling would copy the whole output beside its new home.
    const auto packed = bzip2(zeros(20'000'000));
    std::vector<std::byte> out;
    auto length = Bz2Stream::create()->decompress_into(packed, out, 30'000'000);
    ASSERT_TRUE(length) << length.error().text;
    EXPECT_EQ(*length, 20'000'000u);
    // One reservation of the bound plus one byte: 30,000,000 + 1.
    EXPECT_EQ(out.capacity(), 30'000'001u);
    // Whatever size out ends with, it exceeds the decoded length by less than 8 MiB.
    EXPECT_LE(out.size(), 20'000'000u + (8u << 20));
}

// Counts what a charged decode is charged.
struct CountedCharge final : OutputCharge {
    // Sums every block the decoder reports, so the test can compare totals across buffer sizes.
    std::uint64_t total = 0;
    void block(std::uint64_t bytes) override { total += bytes; }
};

// A charged decode's charge follows the decoded length alone, and its output
// is never copied: it holds one block, which the charge covers.
TEST(Bz2Stream, ChargedOutputIsChargedByItsLengthWhateverTheBuffer) {
    std::vector<std::byte> data(3'000'000);
    // Slowly rising byte values that wrap at 256 (i = 1000 gives 7), so the data compresses yet is
    // not all one value.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::byte(i * 7 / 1000);
    const auto packed = bzip2(data);
    std::optional<std::uint64_t> charged;
    // Starting rooms below and above the 3,000,000-byte result, including an empty buffer.
    for (std::size_t room : {std::size_t{0}, std::size_t{100'000}, std::size_t{1u << 20}, std::size_t{5'000'000}}) {
        std::vector<std::byte> out(room);
        CountedCharge charge;
        auto length = Bz2Stream::create()->decompress_into(packed, out, 8u << 20, &charge);
        ASSERT_TRUE(length) << length.error().text;
        ASSERT_EQ(*length, data.size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin())) << room;
        // The first run sets the expected total; each later room must be charged exactly the same.
        if (!charged) charged = charge.total;
        EXPECT_EQ(charge.total, *charged) << "given " << room << " bytes of room";
        // When the given room was too small the buffer was replaced, and its new size fits within
        // what was charged.
        if (room < data.size()) {
            EXPECT_LE(out.size(), charge.total) << room;
        }
    }
    // A quarter past the length at most, once past 1 MiB.
    EXPECT_GT(*charged, data.size());
    // For 3,000,000 bytes the charge is at most 3,000,000 + 750,000 + 65,536 = 3,815,536.
    EXPECT_LE(*charged, data.size() + data.size() / 4 + (64u << 10));

    nexrad::testing::Bytes empty;  // bzip2 of no bytes
    empty.text("BZh9").u8(0x17).text("rE8P").u8(0x90).zeros(4);
    CountedCharge nothing;
    std::vector<std::byte> out;
    // Decoding an empty stream succeeds and charges nothing.
    ASSERT_TRUE(Bz2Stream::create()->decompress_into(empty, out, 8u << 20, &nothing));
    EXPECT_EQ(nothing.total, 0u);
}

// The bound is inclusive: 100,000 bytes fit a bound of 100,000 whether the buffer starts smaller
// or larger, and a bound of 99,999 fails with the same text both ways.
TEST(Bz2Stream, OutputExactlyAtTheBoundFitsOneByteMoreFails) {
    const auto packed = bzip2(zeros(100'000));
    for (std::size_t room : {std::size_t{1000}, std::size_t{200'000}}) {
        std::vector<std::byte> out(room);
        auto fits = Bz2Stream::create()->decompress_into(packed, out, 100'000);
        ASSERT_TRUE(fits) << fits.error().text;
        EXPECT_EQ(*fits, 100'000u);
    }
    std::vector<std::byte> out(1000);
    auto over = Bz2Stream::create()->decompress_into(packed, out, 99'999);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text, "decompressed record exceeds 99999 bytes");
    std::vector<std::byte> roomy(200'000);
    over = Bz2Stream::create()->decompress_into(packed, roomy, 99'999);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text, "decompressed record exceeds 99999 bytes");
}

TEST(Bz2Stream, FailuresCarryTheirKindAndTheStreamItsConsumedInput) {
    const auto packed = bzip2(zeros(100'000));
    std::vector<std::byte> with_tail = packed;
    with_tail.resize(packed.size() + 5, std::byte{3});
    auto stream = Bz2Stream::create();
    std::vector<std::byte> out;
    // Five trailing bytes follow the stream; decoding stops at its end and input_consumed() counts
    // only the stream's own bytes.
    ASSERT_TRUE(stream->decompress_into(with_tail, out, 100'000));
    EXPECT_EQ(stream->input_consumed(), packed.size());

    // Each call here is expected to fail, so only the kind of the error is returned.
    const auto kind_of = [](std::span<const std::byte> input, std::uint64_t bound) {
        std::vector<std::byte> room;
        return Bz2Stream::create()->decompress_into(input, room, bound).error().kind;
    };
    // Dropping the last four bytes gives Truncated, a bound one byte too small gives OutputLimit,
    // and bytes without a bzip2 header give Library.
    EXPECT_EQ(kind_of(std::span(packed).first(packed.size() - 4), 100'000), Bz2FailureKind::Truncated);
    EXPECT_EQ(kind_of(packed, 99'999), Bz2FailureKind::OutputLimit);
    const std::vector<std::byte> not_bzip2(20, std::byte{'x'});
    EXPECT_EQ(kind_of(not_bzip2, 100'000), Bz2FailureKind::Library);
}

// Each library status code maps to a fixed message with a "bzip2: " prefix.
TEST(Bz2Stream, LibraryCodesHaveFixedTexts) {
    EXPECT_EQ(bz2_error_text(BZ_DATA_ERROR_MAGIC), "bzip2: bz2 header missing");
    EXPECT_EQ(bz2_error_text(BZ_DATA_ERROR), "bzip2: invalid data");
    EXPECT_EQ(bz2_error_text(BZ_SEQUENCE_ERROR), "bzip2: sequence of operations invalid");
    EXPECT_EQ(bz2_error_text(BZ_PARAM_ERROR), "bzip2: invalid parameters");
}

}  // namespace
}  // namespace vorlan
