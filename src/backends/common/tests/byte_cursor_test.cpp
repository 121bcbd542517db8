// The byte cursor: byte order, bounds, child cursors.
#include "backends/common/byte_cursor.hpp"

#include <gtest/gtest.h>

#include <array>

namespace vorlan {
namespace {

// Eight bytes read in the tests as a 16-bit value, another 16-bit value, then four bytes that make
// a float when read big-endian.
std::array<std::byte, 8> sample() {
    return {std::byte{0x12}, std::byte{0x34}, std::byte{0x56}, std::byte{0x78},
            std::byte{0x3f}, std::byte{0x80}, std::byte{0x00}, std::byte{0x00}};
}

TEST(ByteCursor, ReadsBothByteOrdersAndFloats) {
    const auto bytes = sample();
    ByteCursor be(bytes);
    // Big-endian reads of 2, 2 and 4 bytes use up all eight, so remaining() is 0 afterwards.
    EXPECT_EQ(*be.read_be<std::uint16_t>(), 0x1234);
    EXPECT_EQ(*be.read_be<std::int16_t>(), 0x5678);
    EXPECT_EQ(*be.read_be<float>(), 1.0f);
    EXPECT_EQ(be.remaining(), 0u);

    ByteCursor le(bytes);
    // Little-endian order reverses the first four bytes: 12 34 56 78 gives 0x78563412.
    EXPECT_EQ(*le.read_le<std::uint32_t>(), 0x78563412u);
    ByteCursor negative(std::span<const std::byte>(bytes).subspan(4));
    EXPECT_EQ(*negative.read_be<std::int32_t>(), 0x3f800000);
}

// After skipping 6 of 8 bytes a 4-byte read fails and reports offset 6, needed 4, available 2
// without moving; skip(3) fails the same way, so skip(2) still reaches the end, where even a
// one-byte read fails.
TEST(ByteCursor, FailedReadReportsPositionNeedAndRestAndDoesNotMove) {
    const auto bytes = sample();
    ByteCursor cursor(bytes);
    ASSERT_TRUE(cursor.skip(6));
    auto value = cursor.read_be<std::uint32_t>();
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().offset, 6u);
    EXPECT_EQ(value.error().needed, 4u);
    EXPECT_EQ(value.error().available, 2u);
    EXPECT_EQ(cursor.offset(), 6u);
    EXPECT_FALSE(cursor.skip(3));
    EXPECT_TRUE(cursor.skip(2));
    EXPECT_FALSE(cursor.read_be<std::uint8_t>());
}

// The requested length is kept whole in the error instead of being added to the offset, where it
// would wrap.
TEST(ByteCursor, HugeLengthsDoNotWrap) {
    const auto bytes = sample();
    ByteCursor cursor(bytes);
    ASSERT_TRUE(cursor.skip(1));
    auto view = cursor.read_bytes(UINT64_MAX);
    ASSERT_FALSE(view);
    EXPECT_EQ(view.error().needed, UINT64_MAX);
    EXPECT_EQ(view.error().available, 7u);
}

// take(4) at offset 2 moves the parent to 6, and the child counts from 0 over its own four bytes,
// so its failed read reports offset 2 with 2 available.
TEST(ByteCursor, TakeGivesABoundedChildCountingFromItsStart) {
    const auto bytes = sample();
    ByteCursor cursor(bytes);
    ASSERT_TRUE(cursor.skip(2));
    auto child = cursor.take(4);
    ASSERT_TRUE(child);
    EXPECT_EQ(cursor.offset(), 6u);
    EXPECT_EQ(child->offset(), 0u);
    EXPECT_EQ(*child->read_be<std::uint16_t>(), 0x5678);
    auto past = child->read_be<std::uint32_t>();
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().offset, 2u);
    EXPECT_EQ(past.error().available, 2u);
}

// require checks length without moving; the unchecked reads then take 12 34 56 78 big-endian and
// 3f 80 little-endian, giving 0x803f.
TEST(ByteCursor, UncheckedReadsAfterRequire) {
    const auto bytes = sample();
    ByteCursor cursor(bytes);
    ASSERT_TRUE(cursor.require(8));
    EXPECT_FALSE(cursor.require(9));
    EXPECT_EQ(cursor.read_be_unchecked<std::uint32_t>(), 0x12345678u);
    EXPECT_EQ(cursor.read_le_unchecked<std::uint16_t>(), 0x803fu);
}

}  // namespace
}  // namespace vorlan
