/*
 * Tests that an incomplete sweep is padded onto a fixed circle of azimuth bins. padding_bin_count
 * picks the bin count from the spacing code, or from the azimuth steps when the code is 0.
 * pad_incomplete_sweep then puts each ray in the bin its azimuth falls in and fills the empty bins
 * with NaN data, times along a line from the earliest ray, and a median elevation. padded_bins
 * does the same check on a decoded sweep. built_sweep stores each row's index as its data, so a
 * padded cell shows which source ray landed there.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "backends/nexrad/padding.hpp"
#include "radial_fixtures.hpp"

namespace vorlan::nexrad {
namespace {

// A built sweep with one two-gate moment whose row r holds r and r + 0.5.
SweepData built_sweep(std::vector<float> azimuths, std::vector<double> times = {}) {
    SweepData sweep;
    const std::size_t rays = azimuths.size();
    // Default times are 100, 101, ... one second apart, so a bin's time of 100.0 shows that ray 0
    // filled it.
    if (times.empty())
        for (std::size_t r = 0; r < rays; ++r) times.push_back(100.0 + static_cast<double>(r));
    sweep.coordinates.azimuth = std::move(azimuths);
    sweep.coordinates.time = std::move(times);
    sweep.coordinates.elevation.assign(rays, 0.5f);
    sweep.coordinates.range = {2125.0f, 2375.0f};
    MomentData moment;
    moment.name = "DBZH";
    moment.units = "dBZ";
    // Gate 0 of row r holds r and gate 1 holds r + 0.5. A padded value of 2.0 therefore means the
    // third ray landed in that bin.
    moment.data = Grid<float>(rays, 2);
    for (std::size_t r = 0; r < rays; ++r) {
        moment.data.at_unchecked(r, 0) = static_cast<float>(r);
        moment.data.at_unchecked(r, 1) = static_cast<float>(r) + 0.5f;
    }
    sweep.insert_moment(std::move(moment));
    // The sweep starts incomplete, and padding must leave the flag false.
    sweep.metadata.is_complete = false;
    return sweep;
}

void pad(SweepData& sweep, std::uint8_t spacing_code) {
    const auto bins = padding_bin_count(spacing_code, sweep.coordinates.azimuth);
    // A fatal failure here returns only from pad. The calling test then goes on and fails on its
    // own checks.
    ASSERT_TRUE(bins);
    pad_incomplete_sweep(sweep, *bins);
}

std::vector<float> steps_of(std::size_t count, float start, float step) {
    std::vector<float> azimuths;
    // Each azimuth is computed from its index rather than summed step by step, so float error does
    // not grow along the ring.
    for (std::size_t i = 0; i < count; ++i) azimuths.push_back(start + static_cast<float>(i) * step);
    return azimuths;
}

TEST(PaddingBinCount, FromSpacingCodeOrEstimatedSteps) {
    // Code 1 gives 720 half-degree bins and code 2 gives 360 one-degree bins. Code 0 falls back to
    // the estimated step: 1 degree gives 360 and 0.5 degree gives 720.
    EXPECT_EQ(padding_bin_count(1, {}), 720u);
    EXPECT_EQ(padding_bin_count(2, {}), 360u);
    EXPECT_EQ(padding_bin_count(0, steps_of(100, 0.0f, 1.0f)), 360u);
    EXPECT_EQ(padding_bin_count(0, steps_of(100, 0.0f, 0.5f)), 720u);
    // A single azimuth, repeated azimuths, or NaN after the first leave no step to estimate, so
    // the result is nullopt.
    EXPECT_EQ(padding_bin_count(0, steps_of(30, 0.0f, 5.0f)), std::nullopt);  // 72 bins: too coarse
    EXPECT_EQ(padding_bin_count(0, std::vector<float>{10.0f}), std::nullopt);
    EXPECT_EQ(padding_bin_count(0, std::vector<float>{10.0f, 10.0f, 10.0f}), std::nullopt);
    EXPECT_EQ(padding_bin_count(0, std::vector<float>{1.0f, NAN, NAN}), std::nullopt);
}

TEST(PadIncompleteSweep, FillsAFullCircleOfHalfDegreeBins) {
    // 300 rays at 0.5-degree steps cover 0 to 149.5 degrees, which is bins 0 to 299 of 720.
    SweepData sweep = built_sweep(steps_of(300, 0.0f, 0.5f));
    pad(sweep, 1);
    const Coordinates& c = sweep.coordinates;
    ASSERT_EQ(c.azimuth.size(), 720u);
    // Bin centres are (i + 0.5) * 0.5 degrees: bin 0 is 0.25 and bin 719 is 359.75.
    EXPECT_EQ(c.azimuth[0], 0.25f);
    EXPECT_EQ(c.azimuth[1], 0.75f);
    EXPECT_EQ(c.azimuth[719], 359.75f);
    EXPECT_EQ(c.time.size(), 720u);
    EXPECT_EQ(c.elevation.size(), 720u);
    EXPECT_EQ(c.range.size(), 2u);
    const Grid<float>& grid = sweep.moments.at("DBZH").data;
    ASSERT_EQ(grid.rows(), 720u);
    // The ray at 149.5 degrees lands in bin 149.5 / 0.5 = 299 and keeps its value. Bins 300 to 719
    // have no ray and read NaN.
    EXPECT_EQ(grid.at_unchecked(299, 1), 299.5f);
    EXPECT_TRUE(std::isnan(grid.at_unchecked(300, 0)));
    EXPECT_TRUE(std::isnan(grid.at_unchecked(719, 1)));
    EXPECT_FALSE(sweep.metadata.is_complete);
}

TEST(PaddedBins, OnlyWhenTheSweepHoldsFewerRaysThanBins) {
    struct Case {
        const char* what;
        DecodedSweep sweep;
        std::optional<std::size_t> bins;
    };
    // 300 rays under code 1 and 100 one-degree rays each fall short of their bin count, so they
    // pad. 700 rays under code 2 meet 360 bins, so they do not pad. Five-degree steps and a single
    // ray yield no bin count at all.
    const Case cases[] = {
        {"300 rays at 0.5-degree spacing", testing::ring(300, 0.0f, 0.5f, false, 1), 720},
        {"100 one-degree steps", testing::ring(100, 0.0f, 1.0f, false), 360},
        {"700 rays at 1-degree spacing", testing::ring(700, 0.0f, 0.5f, false, 2), std::nullopt},
        {"5-degree steps", testing::ring(30, 0.0f, 5.0f, false), std::nullopt},
        {"one ray", testing::ring(1, 42.0f, 0.0f, false), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(padded_bins(c.sweep), c.bins) << c.what;
}

TEST(PadIncompleteSweep, TheFirstRayOfABinOwnsIt) {
    // 10.1 and 10.3 both fall in bin floor(10.1 / 0.5) = 20, and 20.0 falls in bin 40.
    SweepData sweep = built_sweep({10.1f, 10.3f, 20.0f});
    pad(sweep, 1);
    const Grid<float>& grid = sweep.moments.at("DBZH").data;
    EXPECT_EQ(grid.at_unchecked(20, 0), 0.0f);  // 10.1 and 10.3 both in bin 20
    EXPECT_EQ(grid.at_unchecked(40, 0), 2.0f);
    EXPECT_EQ(sweep.coordinates.time[20], 100.0);
}

TEST(PadIncompleteSweep, AzimuthsReduceModulo360) {
    // -0.3 becomes 359.7, bin 719, ahead of 359.9, which lands there second. 360.2 becomes 0.2,
    // bin 0. The NaN ray leaves bin 1 empty.
    SweepData sweep = built_sweep({-0.3f, 359.9f, 360.2f, NAN});
    pad(sweep, 1);
    const Grid<float>& grid = sweep.moments.at("DBZH").data;
    EXPECT_EQ(grid.at_unchecked(719, 0), 0.0f);  // -0.3 -> 359.7, first in bin 719
    EXPECT_EQ(grid.at_unchecked(0, 0), 2.0f);    // 360.2 -> 0.2
    EXPECT_TRUE(std::isnan(grid.at_unchecked(1, 0)));
}

TEST(PadIncompleteSweep, EmptyBinTimesFollowTheLineFromTheEarliestRay) {
    // Rays in bins 0 and 10 at 100 s and 110 s give 1 s per bin. The line runs on past the last
    // ray, so bin 719 gets 100 + 719 = 819.
    SweepData sweep = built_sweep({0.1f, 5.1f}, {100.0, 110.0});  // bins 0 and 10
    pad(sweep, 1);
    const std::vector<double>& time = sweep.coordinates.time;
    EXPECT_EQ(time[0], 100.0);
    EXPECT_EQ(time[5], 105.0);
    EXPECT_EQ(time[10], 110.0);
    EXPECT_EQ(time[11], 111.0);
    EXPECT_EQ(time[719], 819.0);
}

TEST(PadIncompleteSweep, TimesWrapAroundTheCircleFromTheEarliestRay) {
    // Earliest at bin 700, latest at bin 10: 30 bins forward through north.
    SweepData sweep = built_sweep({5.1f, 350.1f}, {130.0, 100.0});
    pad(sweep, 1);
    const std::vector<double>& time = sweep.coordinates.time;
    EXPECT_EQ(time[700], 100.0);
    EXPECT_EQ(time[719], 119.0);
    EXPECT_EQ(time[0], 120.0);
    EXPECT_EQ(time[10], 130.0);
    EXPECT_EQ(time[699], 819.0);
}

TEST(PadIncompleteSweep, WithoutAnyRayTimeEmptyBinsGetNaN) {
    SweepData sweep = built_sweep({0.1f, 5.1f}, {NAN, NAN});
    pad(sweep, 1);
    EXPECT_TRUE(std::isnan(sweep.coordinates.time[0]));
    EXPECT_TRUE(std::isnan(sweep.coordinates.time[3]));
}

TEST(PadIncompleteSweep, OneTimedRayGivesEveryOtherBinItsTime) {
    // Even bin 0, whose own ray has a NaN time, takes the one known time of 50.
    SweepData sweep = built_sweep({0.1f, 5.1f}, {NAN, 50.0});
    pad(sweep, 1);
    EXPECT_EQ(sweep.coordinates.time[0], 50.0);
    EXPECT_EQ(sweep.coordinates.time[10], 50.0);
    EXPECT_EQ(sweep.coordinates.time[500], 50.0);
}

TEST(PadIncompleteSweep, EmptyBinsTakeTheUpperMedianElevation) {
    // The sorted elevations are 0.4, 0.5, 0.6, 0.7, and the upper median of four is the third,
    // 0.6. Occupied bins 0 and 10 keep their own rays' elevations.
    SweepData sweep = built_sweep({0.1f, 5.1f, 9.1f, 20.1f});
    sweep.coordinates.elevation = {0.4f, 0.5f, 0.6f, 0.7f};
    pad(sweep, 1);
    EXPECT_EQ(sweep.coordinates.elevation[0], 0.4f);
    EXPECT_EQ(sweep.coordinates.elevation[10], 0.5f);
    EXPECT_EQ(sweep.coordinates.elevation[1], 0.6f);
}

}  // namespace
}  // namespace vorlan::nexrad
