/*
 * Tests build_volume under each incomplete-sweep policy on five ten-ray sweeps, two of them
 * partial. Keep builds all five and flags the partial ones. Drop builds only the complete ones,
 * yet the volume metadata still describes every decoded sweep. Pad regrids only the partial sweeps
 * onto a full circle. A sweep that fails to build fails the whole volume unless Drop leaves it out
 * first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "backends/nexrad/volume.hpp"
#include "radial_fixtures.hpp"

namespace vorlan::nexrad {
namespace {

using testing::cut_at;
using testing::radial;
using testing::ring;
using testing::sweep_of;

// Five sweeps of 10 rays at 1-degree steps; sweeps 1 and 3 partial. Cut i
// has angle code 0x0400 * (i + 1).
DecodedVolume five_sweeps() {
    DecodedVolume volume{};
    volume.vcp.pattern_number = 35;
    for (int i = 0; i < 5; ++i) {
        // Complete unless i is 1 or 3, which yields incomplete_sweeps {1, 3} below.
        volume.sweeps.push_back(ring(10, 0.0f, 1.0f, i != 1 && i != 3));
        volume.sweeps.back().elevation_number = static_cast<std::uint8_t>(i + 1);
        volume.vcp.cuts.push_back(cut_at(static_cast<std::uint16_t>(0x0400 * (i + 1))));
    }
    volume.vcp.number_of_elevation_cuts = 5;
    return volume;
}

// Sweep 4 reports sweep_number 5 because that comes from elevation_number i + 1, and its fixed
// angle comes from cut 4.
TEST(BuildVolume, KeepBuildsEverySweepAndFlagsThePartialOnes) {
    GridBudget budget(RADAR_GRID_BOUND, 0);
    auto volume = build_volume(five_sweeps(), "<bytes>", IncompleteSweepPolicy::Keep, budget);
    ASSERT_TRUE(volume) << volume.error().display();
    ASSERT_EQ(volume->sweeps.size(), 5u);
    EXPECT_FALSE(volume->sweeps[1].metadata.is_complete);
    EXPECT_EQ(volume->sweeps[1].coordinates.azimuth.size(), 10u);
    EXPECT_EQ(volume->sweeps[4].metadata.sweep_number, 5u);
    EXPECT_EQ(volume->sweeps[4].metadata.fixed_angle, 28.125);
    EXPECT_EQ(volume->metadata.incomplete_sweeps, (std::vector<std::uint64_t>{1, 3}));
    EXPECT_EQ(volume->metadata.sweep_group_names.size(), 5u);
}

// The kept positions are 0, 2 and 4. Names keep those positions, so the second built sweep is
// sweep_2 with sweep_number 3. The NEXRAD attributes and incomplete_sweeps still count all five.
TEST(BuildVolume, DropLeavesOutPartialSweepsButStillDescribesThem) {
    GridBudget budget(RADAR_GRID_BOUND, 0);
    auto volume = build_volume(five_sweeps(), "<bytes>", IncompleteSweepPolicy::Drop, budget);
    ASSERT_TRUE(volume) << volume.error().display();
    const VolumeMetadata& metadata = volume->metadata;
    ASSERT_EQ(volume->sweeps.size(), 3u);
    EXPECT_EQ(volume->sweeps[1].metadata.sweep_number, 3u);
    EXPECT_EQ(metadata.sweep_group_names, (std::vector<std::string>{"sweep_0", "sweep_2", "sweep_4"}));
    EXPECT_EQ(metadata.sweep_fixed_angles, (std::vector<double>{5.625, 16.875, 28.125}));
    EXPECT_EQ(metadata.incomplete_sweeps, (std::vector<std::uint64_t>{1, 3}));
    EXPECT_EQ(metadata.nexrad_attrs->actual_elevation_cuts, 5u);
    EXPECT_EQ(metadata.nexrad_attrs->sweep_attrs.size(), 5u);
    EXPECT_EQ(metadata.nexrad_attrs->sweep_time_ranges.size(), 5u);
}

// Dropping every sweep is not an error: the volume has no sweeps and empty name and angle lists.
TEST(BuildVolume, DropWithoutCompleteSweepsGivesNoSweeps) {
    GridBudget budget(RADAR_GRID_BOUND, 0);
    DecodedVolume decoded = five_sweeps();
    for (auto& sweep : decoded.sweeps) sweep.is_complete = false;
    auto volume = build_volume(std::move(decoded), "<bytes>", IncompleteSweepPolicy::Drop, budget);
    ASSERT_TRUE(volume);
    EXPECT_TRUE(volume->sweeps.empty());
    EXPECT_TRUE(volume->metadata.sweep_group_names.empty());
    EXPECT_TRUE(volume->metadata.sweep_fixed_angles.empty());
    EXPECT_EQ(volume->metadata.incomplete_sweeps.size(), 5u);
}

// Ten rays at 1° steps give 360 one-degree bins centred at 0.5°, 1.5° and so on. Rows 0 to 9 hold
// the rays' data and rows from 10 on are NaN, yet row 20 still carries a time. Complete sweep 0
// keeps its 10 rays.
TEST(BuildVolume, PadRegridsOnlyThePartialSweeps) {
    GridBudget budget(RADAR_GRID_BOUND, 0);
    auto volume = build_volume(five_sweeps(), "<bytes>", IncompleteSweepPolicy::Pad, budget);
    ASSERT_TRUE(volume) << volume.error().display();
    ASSERT_EQ(volume->sweeps.size(), 5u);
    EXPECT_EQ(volume->sweeps[0].coordinates.azimuth.size(), 10u);
    const SweepData& padded = volume->sweeps[1];
    ASSERT_EQ(padded.coordinates.azimuth.size(), 360u);  // estimated from the 1-degree steps
    EXPECT_EQ(padded.coordinates.azimuth[0], 0.5f);
    EXPECT_FALSE(padded.metadata.is_complete);
    const Grid<float>& grid = padded.moments.at("DBZH").data;
    EXPECT_EQ(grid.rows(), 360u);
    EXPECT_EQ(grid.at_unchecked(9, 0), 17.0f);
    EXPECT_TRUE(std::isnan(grid.at_unchecked(10, 0)));
    EXPECT_EQ(padded.coordinates.time[20], 1'020.0);
}

// 300 rays at 0.5° steps give 720 half-degree bins, the last centred at 359.5 + 0.25 = 359.75°.
TEST(BuildVolume, PadUsesTheFirstSpacingCodeOfTheDecodedSweep) {
    GridBudget budget(RADAR_GRID_BOUND, 0);
    DecodedVolume decoded = five_sweeps();
    decoded.sweeps[3] = ring(300, 0.0f, 0.5f, false, 1);
    auto volume = build_volume(std::move(decoded), "<bytes>", IncompleteSweepPolicy::Pad, budget);
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->sweeps[3].coordinates.azimuth.size(), 720u);
    EXPECT_EQ(volume->sweeps[3].coordinates.azimuth[719], 359.75f);
}

// Sweep 3 is both unbuildable and partial. Keep fails with its error, while Drop never builds it
// and returns the three complete sweeps.
TEST(BuildVolume, ASweepThatCannotBeBuiltFailsTheVolumeUnlessDropped) {
    GridBudget budget(RADAR_GRID_BOUND, 0);
    DecodedVolume decoded = five_sweeps();
    decoded.sweeps[3] = sweep_of({radial(0.0f, std::nullopt)}, false);
    auto kept = build_volume(decoded, "<bytes>", IncompleteSweepPolicy::Keep, budget);
    ASSERT_FALSE(kept);
    EXPECT_EQ(kept.error().display(), "Malformed record at offset 0: sweep 3 has no supported moments");
    auto dropped = build_volume(std::move(decoded), "<bytes>", IncompleteSweepPolicy::Drop, budget);
    ASSERT_TRUE(dropped) << dropped.error().display();
    EXPECT_EQ(dropped->sweeps.size(), 3u);
}

}  // namespace
}  // namespace vorlan::nexrad
