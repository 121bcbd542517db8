/*
 * Checks the median and angle helpers on small hand-built inputs: median_elevation over radial
 * elevations, median_f32, the coded cut angle and a radial's time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "backends/nexrad/conversions.hpp"
#include "backends/nexrad/medians.hpp"
#include "radial_fixtures.hpp"

namespace vorlan::nexrad {
namespace {

std::vector<Radial> at_elevations(std::initializer_list<float> elevations) {
    std::vector<Radial> radials;
    for (float e : elevations) radials.push_back(testing::radial(0.0f, std::nullopt, MomentKind::Reflectivity, 0.0, e));
    return radials;
}

TEST(MedianElevation, MiddleValueOrFloatMeanOfTheTwoMiddleValues) {
    // Odd counts give the middle value; {0.4, 0.45, 0.5, 0.6} averages 0.45 and 0.5 in float
    // before widening to double.
    EXPECT_EQ(median_elevation(at_elevations({0.5f, 0.4f, 0.6f})), static_cast<double>(0.5f));
    EXPECT_EQ(median_elevation(at_elevations({0.5f, 0.4f, 0.6f, 0.45f})),
              static_cast<double>((0.45f + 0.5f) * 0.5f));
    EXPECT_EQ(median_elevation(at_elevations({1.5f})), static_cast<double>(1.5f));
    EXPECT_EQ(median_elevation({}), std::nullopt);
    EXPECT_EQ(median_elevation(at_elevations({NAN, 0.5f, 0.4f})), static_cast<double>(0.5f));  // NaN sorts last
}

// Even counts take the upper middle: {1, 2, 3, 4} gives 3, not 2.5.
TEST(MedianF32, UpperMedian) {
    EXPECT_EQ(median_f32(std::vector<float>{4.0f, 1.0f, 3.0f, 2.0f}), 3.0);
    EXPECT_EQ(median_f32(std::vector<float>{2.5f}), 2.5);
    EXPECT_TRUE(std::isnan(median_f32({})));
}

TEST(CutElevation, BitsZeroToTwoAreIgnored) {
    // Each bit k from 3 to 15 weighs 180 * 2^(k-15) degrees: 0x0400 is bit 10, 180/32 = 5.625, and
    // 91 sets bits 3, 4 and 6 above the ignored low bits, giving 180 * 11/4096 = 0.4833984375.
    EXPECT_EQ(cut_elevation_deg(0x0407), 5.625);
    EXPECT_EQ(cut_elevation_deg(0x0400), 5.625);
    EXPECT_EQ(cut_elevation_deg(91), 0.4833984375);
    EXPECT_EQ(cut_elevation_deg(0), 0.0);
    // The sum of every bit weight 3..15 in float32.
    float sum = 0.0f;
    for (int k = 3; k <= 15; ++k) sum += 180.0f * std::ldexp(1.0f, k - 15);
    EXPECT_EQ(cut_elevation_deg(0xFFFF), static_cast<double>(sum));
}

TEST(RadialTimeSeconds, NaNWithoutACollectionTime) {
    Radial without_time = testing::radial(0.0f, std::nullopt, MomentKind::Reflectivity, -1.0);
    EXPECT_TRUE(std::isnan(radial_time_seconds(without_time)));
}

}  // namespace
}  // namespace vorlan::nexrad
