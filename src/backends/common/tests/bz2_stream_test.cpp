// Single-stream bzip2 decoding and its output bound.
#include "backends/common/bz2_stream.hpp"

#include <gtest/gtest.h>

#include "backends/nexrad/decode/tests/byte_builder.hpp"

namespace vorlan {
namespace {

using nexrad::testing::bzip2;

std::vector<std::byte> zeros(std::size_t n) { return std::vector<std::byte>(n); }

TEST(Bz2Stream, OutputGrowsPastTheReservation) {
    const auto packed = bzip2(zeros(1'000'000));
    auto stream = Bz2Stream::create();
    ASSERT_TRUE(stream);
    auto out = stream->decompress(packed, 16, 10'000'000);
    ASSERT_TRUE(out) << out.error().text;
    EXPECT_EQ(out->size(), 1'000'000u);
}

TEST(Bz2Stream, OutputExactlyAtTheBoundFitsOneByteMoreFails) {
    const auto packed = bzip2(zeros(100'000));
    auto fits = Bz2Stream::create()->decompress(packed, 1000, 100'000);
    ASSERT_TRUE(fits) << fits.error().text;
    EXPECT_EQ(fits->size(), 100'000u);
    auto over = Bz2Stream::create()->decompress(packed, 1000, 99'999);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text, "decompressed record exceeds 99999 bytes");
}

TEST(Bz2Stream, LibraryCodesHaveFixedTexts) {
    EXPECT_EQ(bz2_error_text(BZ_DATA_ERROR_MAGIC), "bzip2: bz2 header missing");
    EXPECT_EQ(bz2_error_text(BZ_DATA_ERROR), "bzip2: invalid data");
    EXPECT_EQ(bz2_error_text(BZ_SEQUENCE_ERROR), "bzip2: sequence of operations invalid");
    EXPECT_EQ(bz2_error_text(BZ_PARAM_ERROR), "bzip2: invalid parameters");
}

}  // namespace
}  // namespace vorlan
