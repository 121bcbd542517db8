/*
 * Checks the record model's helpers: sweep names replace old ones, and a moment's name decides
 * which insert survives. A made volume keeps only its given fields, copies share no grid, and the
 * enumeration labels map as the Python layer shows them.
 */
#include "records.hpp"

#include <gtest/gtest.h>

namespace vorlan {
namespace {

TEST(Records, SweepGroupNamesReplaceWhateverWasThere) {
    VolumeMetadata metadata;
    metadata.sweep_group_names = {"old", "names", "here"};
    // With n = 0, the three old names must be cleared even though none replace them.
    set_sweep_group_names(metadata, 0);
    EXPECT_TRUE(metadata.sweep_group_names.empty());
    set_sweep_group_names(metadata, 12);
    ASSERT_EQ(metadata.sweep_group_names.size(), 12u);
    EXPECT_EQ(metadata.sweep_group_names.front(), "sweep_0");
    // Index 10 shows that numbers are written without padding.
    EXPECT_EQ(metadata.sweep_group_names[10], "sweep_10");
    EXPECT_EQ(metadata.sweep_group_names.back(), "sweep_11");
}

TEST(Records, SecondMomentOfTheSameNameWins) {
    SweepData sweep;
    MomentData first;
    first.name = "DBZH";
    first.units = "first";
    first.data = Grid<float>(2, 3, 1.0f);
    // The second moment copies the first and changes the units and grid shape, so the two share
    // only their key.
    MomentData second = first;
    second.units = "second";
    second.data = Grid<float>(4, 5, 2.0f);
    sweep.insert_moment(std::move(first));
    sweep.insert_moment(std::move(second));
    // A single entry shows that insert_or_assign replaced the first moment rather than keeping it.
    ASSERT_EQ(sweep.moments.size(), 1u);
    const MomentData& kept = sweep.moments.at("DBZH");
    EXPECT_EQ(kept.units, "second");
    // The 4-row shape and the value at (3, 4) show that the whole second grid came over, not only
    // the units.
    EXPECT_EQ(kept.data.rows(), 4u);
    EXPECT_EQ(kept.data.at_unchecked(3, 4), 2.0f);
}

TEST(Records, MadeMetadataStartsEmpty) {
    // The test assumes these second counts convert, and dereferences the results without a check.
    const auto start = *UtcDateTime::from_unix(1'464'793'225);
    const auto end = *UtcDateTime::from_unix(1'464'793'500);
    const auto metadata = VolumeMetadata::make("KLBB", start, end, 33.65, -101.81, 993.0);
    EXPECT_EQ(metadata.instrument_name, "KLBB");
    EXPECT_EQ(metadata.time_coverage_start, start);
    EXPECT_EQ(metadata.time_coverage_end, end);
    EXPECT_EQ(metadata.latitude, 33.65);
    EXPECT_EQ(metadata.longitude, -101.81);
    EXPECT_EQ(metadata.altitude, 993.0);
    EXPECT_EQ(metadata.volume_number, 0u);
    EXPECT_TRUE(metadata.institution.empty());
    EXPECT_FALSE(metadata.platform_type);
    // An absent platform type reads "fixed", not "not_set".
    EXPECT_EQ(label(metadata.platform_type), "fixed");
    EXPECT_FALSE(metadata.altitude_agl || metadata.frequency || metadata.site_id || metadata.nexrad_attrs ||
                 metadata.sigmet_attrs);
    EXPECT_TRUE(metadata.sweep_group_names.empty() && metadata.sweep_fixed_angles.empty() &&
                metadata.incomplete_sweeps.empty() && metadata.attributes.empty());
}

TEST(Records, CopiesAreIndependent) {
    SweepData sweep;
    MomentData moment;
    moment.name = "VRADH";
    moment.data = Grid<float>(1, 2, 5.0f);
    sweep.insert_moment(std::move(moment));
    SweepData copy = sweep;
    // Writing through the copy and then reading the original shows that the grid was copied
    // deeply.
    copy.moments.at("VRADH").data.at_unchecked(0, 1) = -1.0f;
    EXPECT_EQ(sweep.moments.at("VRADH").data.at_unchecked(0, 1), 5.0f);
}

TEST(Records, EnumerationLabels) {
    EXPECT_EQ(label(SweepMode::AzimuthSurveillance), "azimuth_surveillance");
    EXPECT_EQ(label(SweepMode::ElevationSurveillance), "elevation_surveillance");
    EXPECT_EQ(label(SweepMode::VerticalPointing), "vertical_pointing");
    EXPECT_EQ(label(std::optional<PrtMode>()), "not_set");
    EXPECT_EQ(label(std::optional(PrtMode::Fixed)), "fixed");
    // Codes 1, 2 and 3 all share the "staggered" label.
    for (auto mode : {PrtMode::Staggered, PrtMode::Staggered2, PrtMode::Staggered3})
        EXPECT_EQ(label(std::optional(mode)), "staggered");
    EXPECT_EQ(label(std::optional(PrtMode::Dual)), "dual");
    EXPECT_EQ(label(std::optional<FollowMode>()), "not_set");
    EXPECT_EQ(label(std::optional(FollowMode::Manual)), "manual");
    EXPECT_EQ(label(std::optional(PlatformType::Satellite)), "satellite");
}

}  // namespace
}  // namespace vorlan
