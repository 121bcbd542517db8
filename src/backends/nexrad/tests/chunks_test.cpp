// Joining real-time chunk lists: order, empty chunks, and where the volume
// header may stand.
#include <gtest/gtest.h>

#include <string>

#include "backends/nexrad/chunks.hpp"
#include "testing/bytes.hpp"

namespace vorlan::nexrad {
namespace {

using vorlan::testing::bytes_of;

TEST(JoinChunks, ConcatenatesInListOrderSkippingEmptyChunks) {
    auto joined = join_chunks({bytes_of("AR2V0006.230"), bytes_of(""), bytes_of("abc"), bytes_of("de")});
    ASSERT_TRUE(joined);
    EXPECT_EQ(*joined, bytes_of("AR2V0006.230abcde"));
}

TEST(JoinChunks, OneChunkStartingWithAr2vIsAccepted) {
    auto joined = join_chunks({bytes_of("AR2V0006")});
    ASSERT_TRUE(joined);
    EXPECT_EQ(*joined, bytes_of("AR2V0006"));
}

TEST(JoinChunks, OneEmptyChunkJoinsToAnEmptyBuffer) {
    auto joined = join_chunks({{}});
    ASSERT_TRUE(joined);
    EXPECT_TRUE(joined->empty());
}

TEST(JoinChunks, RefusesAnEmptyList) {
    auto joined = join_chunks({});
    ASSERT_FALSE(joined);
    EXPECT_EQ(joined.error().kind, ErrorKind::InvalidFormat);
    EXPECT_EQ(joined.error().text, "empty chunk list \u2014 pass the volume's chunks in scan order (S, I01.., E)");
}

TEST(JoinChunks, NamesTheFirstLaterChunkWithAVolumeHeader) {
    // "AR2" alone is too short to be a header; chunk 2 is the first offender.
    auto joined = join_chunks({bytes_of("AR2V0006"), bytes_of("AR2"), bytes_of("AR2V0006"), bytes_of("AR2V0007")});
    ASSERT_FALSE(joined);
    EXPECT_EQ(joined.error().kind, ErrorKind::InvalidFormat);
    EXPECT_EQ(joined.error().text,
              "chunk 2 starts with an AR2V volume header \u2014 the `S` chunk must be first and all chunks must come "
              "from a single volume in scan order");
}

}  // namespace
}  // namespace vorlan::nexrad
