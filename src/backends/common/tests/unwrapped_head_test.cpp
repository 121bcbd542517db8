// The head of a gzip or bzip2 stream, and what it costs.
#include "backends/common/unwrapped_head.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "backends/nexrad/decode/tests/byte_builder.hpp"

namespace vorlan::backends::common {
namespace {

// 16 + MAX_WBITS asks zlib for a gzip wrapper; a buffer of deflateBound bytes lets a single
// Z_FINISH call finish the stream, and out is then cut to total_out.
std::vector<std::byte> gzip(std::span<const std::byte> data) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip compression failed in a test");
    std::vector<std::byte> out(deflateBound(&stream, data.size()));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("gzip compression failed in a test");
    return out;
}

// Packs the same data with whichever compression the test case uses.
std::vector<std::byte> compressed(Compression compression, std::span<const std::byte> data) {
    return compression == Compression::Gzip ? gzip(data) : nexrad::testing::bzip2(data);
}

// Bytes that do not repeat, so neither library can shorten them much.
std::vector<std::byte> counting(std::size_t size) {
    std::vector<std::byte> data(size);
    std::uint32_t state = 1;
    for (auto& byte : data) {
        // A linear congruential step whose top byte becomes the data byte.
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::byte>(state >> 24);
    }
    return data;
}

class UnwrapHead : public ::testing::TestWithParam<Compression> {};

// Head sizes 0, 1, 128 and 4096 each get exactly that many bytes, equal to the start of the data;
// size 0 returns 0.
TEST_P(UnwrapHead, GivesTheFirstBytesOrAllOfAShorterStream) {
    const auto data = counting(200'000);
    const auto packed = compressed(GetParam(), data);
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{128}, std::size_t{4096}}) {
        std::vector<std::byte> head(size);
        ASSERT_EQ(unwrap_head(GetParam(), packed, head), size);
        EXPECT_EQ(head, std::vector<std::byte>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size)));
    }
    const auto short_data = counting(10);
    std::array<std::byte, 128> head{};
    // A 10-byte stream fills only 10 of the 128 bytes and returns 10.
    ASSERT_EQ(unwrap_head(GetParam(), compressed(GetParam(), short_data), head), 10u);
    EXPECT_TRUE(std::equal(short_data.begin(), short_data.end(), head.begin()));
}

TEST_P(UnwrapHead, CutOrBadInputGivesWhatCameOutBeforeIt) {
    // Past a whole first bzip2 block of 900 kB when cut in half.
    const auto packed = compressed(GetParam(), counting(2'000'000));
    std::array<std::byte, 128> head{};
    EXPECT_EQ(unwrap_head(GetParam(), std::span(packed).first(packed.size() / 2), head), 128u);
    // Twelve bytes, empty input and bytes 10 to 39 overwritten with 0xff all give less than a full
    // head.
    EXPECT_EQ(unwrap_head(GetParam(), std::span(packed).first(12), head), 0u);
    EXPECT_EQ(unwrap_head(GetParam(), {}, head), 0u);
    auto broken = packed;
    for (std::size_t i = 10; i < 40; ++i) broken[i] = std::byte{0xff};
    EXPECT_LT(unwrap_head(GetParam(), broken, head), 128u);
}

// 64 MiB of zeros packs into under 100,000 bytes; the head is the first 100 of 128 bytes, and
// bytes 100 to 127 stay 1, so nothing is written past the span.
TEST_P(UnwrapHead, ABombGivesNoMoreThanTheHead) {
    const auto bomb = compressed(GetParam(), std::vector<std::byte>(64u << 20));
    ASSERT_LT(bomb.size(), 100'000u);
    std::vector<std::byte> head(128, std::byte{1});
    EXPECT_EQ(unwrap_head(GetParam(), bomb, std::span(head).first(100)), 100u);
    EXPECT_EQ(head, [] {
        std::vector<std::byte> expected(128, std::byte{1});
        std::fill_n(expected.begin(), 100, std::byte{0});
        return expected;
    }());
}

// Runs every UnwrapHead test twice, once per compression, named Gzip and Bzip2.
INSTANTIATE_TEST_SUITE_P(Both, UnwrapHead, ::testing::Values(Compression::Gzip, Compression::Bzip2),
                         [](const auto& info) { return info.param == Compression::Gzip ? "Gzip" : "Bzip2"; });

}  // namespace
}  // namespace vorlan::backends::common
