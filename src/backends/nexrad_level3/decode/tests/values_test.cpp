// Level-to-value conversions of each packet family.
#include "backends/nexrad_level3/decode/values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "backends/nexrad_level3/decode/tests/product_builder.hpp"

namespace vorlan::nexrad_level3 {
namespace {

using testing::Bytes;

Grid<std::uint8_t> one_row(const std::vector<std::uint8_t>& levels) {
    // A grid of one row holding `levels` in order.
    Grid<std::uint8_t> grid(1, levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) grid.at_unchecked(0, i) = levels[i];
    return grid;
}

// Flattens the grid in storage order over size() values.
std::vector<float> values_of(const Grid<float>& grid) { return {grid.data(), grid.data() + grid.size()}; }

// A PDB whose halfwords 22 onwards hold `words`.
Bytes pdb_with(const std::vector<std::uint16_t>& words) {
    Bytes b;
    // 18 bytes plus 21 halfwords is 60 bytes, so `words` begin at PDB halfword 22.
    b.zeros(18 + 2 * 21);  // message header and halfwords 1 to 21
    for (std::uint16_t w : words) b.u16(w);
    // Pads to 120 bytes, the 18-byte header plus the 102-byte PDB.
    b.pad_to(120);
    return b;
}

Bytes pdb_with_floats(float scale, float offset) {
    Bytes b;
    // Scale fills halfwords 22–23 (byte 60) and offset fills halfwords 24–25 (byte 64).
    b.zeros(60).f32(scale).f32(offset).pad_to(120);
    return b;
}

TEST(LinearLevels, TenthsFromThePdbAndLevelsFromTwo) {
    const Bytes bytes = pdb_with({static_cast<std::uint16_t>(-320), 5, 254});
    // -320 and 5 are tenths, giving minimum -32.0 and increment 0.5. The third halfword is the
    // level count, 254.
    auto linear = read_linear_thresholds(PdbFields(bytes, 0));
    ASSERT_TRUE(linear);
    EXPECT_EQ(linear->minimum, -32.0f);
    EXPECT_EQ(linear->increment, 0.5f);
    EXPECT_EQ(linear->level_count, 254);

    auto grid = convert_linear_levels(one_row({0, 1, 2, 3, 255}), 254, linear->minimum, linear->increment);
    ASSERT_TRUE(grid);
    const auto v = values_of(grid->values);
    // Levels 0 and 1 carry no value and become NaN.
    EXPECT_TRUE(std::isnan(v[0]) && std::isnan(v[1]));
    EXPECT_EQ(v[2], -32.0f);
    EXPECT_EQ(v[3], -31.5f);
    // Level k maps to minimum + (k − 2) × increment: level 3 gives -31.5, and level 255 gives -32
    // + 253 × 0.5 = 94.5.
    EXPECT_EQ(v[4], 94.5f);  // above the level count, same rule
    EXPECT_EQ(grid->encoding.minimum, -32.0f);
    EXPECT_EQ(grid->encoding.increment, 0.5f);
    EXPECT_EQ(grid->encoding.level_count, 254);
    EXPECT_EQ(grid->encoding.first_value_level, 2);
}

TEST(LinearLevels, ALaterFirstValueLevel) {
    // With first value level 129, every level below it is NaN, including 128. Level 129 maps to
    // the minimum 0.0 and level 130 to 0.5. A level count of 43 does not cut anything off.
    auto grid = convert_linear_levels(one_row({0, 1, 2, 128, 129, 130}), 43, 0.0f, 0.5f, 129);
    ASSERT_TRUE(grid);
    const auto v = values_of(grid->values);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(v[i])) << i;
    EXPECT_EQ(v[4], 0.0f);
    EXPECT_EQ(v[5], 0.5f);
    EXPECT_EQ(grid->encoding.first_value_level, 129);
}

TEST(LinearLevels, IncrementMustBePositive) {
    for (float increment : {0.0f, -0.5f}) {
        auto grid = convert_linear_levels(one_row({2}), 254, -32.0f, increment);
        ASSERT_FALSE(grid);
        // Zero and negative increments are both refused with NonPositiveIncrement.
        EXPECT_EQ(grid.error().display(), "non-positive value increment " + std::string(increment == 0 ? "0" : "-0.5"));
    }
}

TEST(ScaleOffsetLevels, LevelKMapsToKMinusOffsetOverScale) {
    auto grid = convert_scale_offset_levels(one_row({0, 1, 2, 4}), PdbFields(pdb_with_floats(2.0f, 130.0f), 0));
    ASSERT_TRUE(grid);
    const auto v = values_of(grid->values);
    EXPECT_TRUE(std::isnan(v[0]) && std::isnan(v[1]));
    // Level k maps to (k − offset) / scale: (2 − 130) / 2 = -64 and (4 − 130) / 2 = -63.
    EXPECT_EQ(v[2], -64.0f);
    EXPECT_EQ(v[3], -63.0f);
    // The level count is recorded as 254 here, even though this PDB holds no count.
    EXPECT_EQ(grid->encoding.level_count, 254);
    EXPECT_EQ(grid->encoding.first_value_level, 2);
}

TEST(ScaleOffsetLevels, ScaleAndOffsetChecks) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::tuple<float, float, std::string>> cases = {
        {0.0f, 0.0f, "non-finite or zero value scale 0"},
        {-0.0f, 0.0f, "non-finite or zero value scale -0"},
        {inf, 0.0f, "non-finite or zero value scale inf"},
        {nan, nan, "non-finite or zero value scale NaN"},
        {2.0f, -inf, "non-finite value offset -inf"},
        {-2.0f, 130.0f, "non-positive value increment -0.5"},
    };
    for (const auto& [scale, offset, text] : cases) {
        auto grid = convert_scale_offset_levels(one_row({2}), PdbFields(pdb_with_floats(scale, offset), 0));
        ASSERT_FALSE(grid);
        EXPECT_EQ(grid.error().display(), text);
    }
}

TEST(Thresholds, FlagBitsChooseSignScaleAndMissing) {
    // (flags, value) per halfword.
    const std::vector<std::pair<std::uint8_t, std::uint8_t>> words = {
        {0x00, 5}, {0x01, 5}, {0x10, 25}, {0x20, 25}, {0x30, 25}, {0x40, 25}, {0x50, 25}, {0x80, 7},
        {0x01, 0}, {0x0E, 3}, {0x11, 10}, {0xFF, 1},
    };
    std::array<std::byte, 32> halfwords{};
    for (std::size_t j = 0; j < words.size(); ++j) {
        // Each halfword holds its flag byte first and its value byte second. Entries 12–15 stay
        // zero.
        halfwords[2 * j] = std::byte{words[j].first};
        halfwords[2 * j + 1] = std::byte{words[j].second};
    }
    const auto t = decode_thresholds(halfwords, 1.0f);
    // Flags 0x01 with value 0 gives negative zero. 0x0E changes nothing. 0x11 negates and divides:
    // 10 becomes -1.0. 0xFF is missing because its 0x80 bit is set.
    const std::vector<float> expected = {5.0f, -5.0f, 2.5f, 1.25f, 2.5f, 0.25f, 0.25f, NAN, -0.0f, 3.0f, -1.0f, NAN};
    for (std::size_t j = 0; j < expected.size(); ++j) {
        if (std::isnan(expected[j])) {
            EXPECT_TRUE(std::isnan(t[j])) << j;
        } else {
            EXPECT_EQ(t[j], expected[j]) << j;
            // Needed because -0.0 compares equal to 0.0, so only the sign bit tells them apart.
            EXPECT_EQ(std::signbit(t[j]), std::signbit(expected[j])) << j;
        }
    }

    halfwords[1] = std::byte{10};
    // The factor multiplies the decoded value, so the first threshold, now 10, becomes 10 ×
    // 0.514444.
    EXPECT_EQ(decode_thresholds(halfwords, 0.514444f)[0], 10.0f * 0.514444f);
    EXPECT_NEAR(decode_thresholds(halfwords, 0.514444f)[0], 5.14444f, 1e-5f);
}

TEST(TableAndClassLevels, LowNibbleSelectsAndClassZeroIsMissing) {
    std::array<float, 16> thresholds{};
    for (std::size_t j = 0; j < 16; ++j) thresholds[j] = static_cast<float>(j) * 10.0f;
    // Only the low nibble indexes the 16 thresholds, so 0x13 reads entry 3, which is 30.
    EXPECT_EQ(values_of(convert_table_levels(one_row({0, 3, 15, 0x13}), thresholds)),
              (std::vector<float>{0.0f, 30.0f, 150.0f, 30.0f}));

    const auto classes = values_of(convert_raw_levels(one_row({0, 10, 140})));
    // For raw class levels, 0 is missing and every other level is its own value.
    EXPECT_TRUE(std::isnan(classes[0]));
    EXPECT_EQ(classes[1], 10.0f);
    EXPECT_EQ(classes[2], 140.0f);
}

}  // namespace
}  // namespace vorlan::nexrad_level3
