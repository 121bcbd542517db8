// Volume metadata from global attributes and the site and sweep variables.
#include <gtest/gtest.h>

#include "backends/cfradial1/metadata.hpp"
#include "backends/cfradial1/tests/volume_fixture.hpp"

namespace vorlan::cfradial1 {
namespace {

using namespace testing;

Result<VolumeMetadata> metadata_of(NcWriter& w) {
    w.close();
    auto file = NcFile::open(w.path());
    if (!file) return file.error();
    return read_cfradial1_metadata(*file);
}

TEST(CfRadial1Metadata, WholeVolume) {
    NcWriter w;
    write_volume(w);
    w.att_text(NC_GLOBAL, "instrument_name", "");
    w.att_text(NC_GLOBAL, "platform_type", "SHIP");
    w.put(w.var("volume_number", NC_INT, {}), std::vector<int>{-1});
    auto metadata = metadata_of(w);
    ASSERT_TRUE(metadata) << metadata.error().display();
    EXPECT_EQ(metadata->instrument_name, "");
    EXPECT_EQ(metadata->institution, "unknown");
    EXPECT_EQ(metadata->latitude, 52.5);
    EXPECT_EQ(metadata->longitude, 13.25);
    EXPECT_EQ(metadata->altitude, 110.0);
    EXPECT_EQ(metadata->time_coverage_start.format_iso_seconds(), "2008-09-14T18:28:34Z");
    EXPECT_EQ(metadata->time_coverage_end.format_iso_seconds(), "2008-09-14T18:33:00Z");
    EXPECT_EQ(metadata->volume_number, 4294967295U);
    EXPECT_EQ(metadata->platform_type, PlatformType::Ship);
    EXPECT_EQ(metadata->sweep_group_names, (std::vector<std::string>{"sweep_0", "sweep_1"}));
    EXPECT_EQ(metadata->sweep_fixed_angles, (std::vector<double>{0.5, 1.5}));
    EXPECT_FALSE(metadata->altitude_agl);
    EXPECT_FALSE(metadata->frequency);
    EXPECT_FALSE(metadata->site_id);
    EXPECT_TRUE(metadata->attributes.empty());
}

TEST(CfRadial1Metadata, OptionalVariablesAndUnknownPlatform) {
    NcWriter w;
    write_volume(w);
    w.att_text(NC_GLOBAL, "platform_type", "buoy");
    w.put(w.var("frequency", NC_FLOAT, {w.dim("frequency", 1)}), std::vector<double>{9.4e9});
    w.put(w.var("altitude_agl", NC_DOUBLE, {}), std::vector<double>{12.0});
    auto metadata = metadata_of(w);
    ASSERT_TRUE(metadata) << metadata.error().display();
    EXPECT_FALSE(metadata->platform_type);
    EXPECT_EQ(metadata->frequency, static_cast<double>(9.4e9F));
    EXPECT_EQ(metadata->altitude_agl, 12.0);
    EXPECT_EQ(metadata->volume_number, 0U);
}

TEST(CfRadial1Metadata, CoverageTimesMustBeRfc3339) {
    const std::pair<const char*, bool> cases[] = {
        {"2008-09-14T20:28:34+02:00", true},
        {"2008-09-14T18:28:34.250Z", true},
        {"2008-09-14T18:28:34", false},
        {"2008-09-14 18:28", false},
        {"", false},
    };
    for (const auto& [text, parses] : cases) {
        auto parsed = parse_time_coverage(text);
        ASSERT_EQ(parsed.has_value(), parses) << text;
        if (parses) {
            EXPECT_EQ(parsed->format_iso_seconds(), "2008-09-14T18:28:34Z") << text;
        }
    }

    NcWriter w;
    write_site(w);
    write_sweeps(w);
    w.att_text(NC_GLOBAL, "time_coverage_start", "2008-09-14T18:28:34");
    w.att_text(NC_GLOBAL, "time_coverage_end", "2008-09-14T18:33:00Z");
    auto metadata = metadata_of(w);
    ASSERT_FALSE(metadata);
    EXPECT_EQ(metadata.error().display(), "Missing required attribute: time_coverage_start");
}

TEST(CfRadial1Metadata, StringTypedCoverageIsMissing) {
    NcWriter w;
    write_site(w);
    write_sweeps(w);
    w.att_text(NC_GLOBAL, "time_coverage_start", "2008-09-14T18:28:34Z");
    w.att_string(NC_GLOBAL, "time_coverage_end", "2008-09-14T18:33:00Z");
    auto metadata = metadata_of(w);
    ASSERT_FALSE(metadata);
    EXPECT_EQ(metadata.error().kind, ErrorKind::MissingAttribute);
    EXPECT_EQ(metadata.error().text, "time_coverage_end");
}

TEST(CfRadial1Metadata, SiteIsCheckedBeforeCoverage) {
    NcWriter w;
    write_sweeps(w);
    auto metadata = metadata_of(w);
    ASSERT_FALSE(metadata);
    EXPECT_EQ(metadata.error().display(), "Missing required variable: latitude");
}

TEST(CfRadial1Metadata, SweepCountFollowsSweepNumberAlone) {
    NcWriter w;
    write_site(w);
    write_coverage(w);
    w.put(w.var("sweep_number", NC_INT, {w.dim("sweep", 9)}), std::vector<int>(9, 1));
    w.put(w.var("fixed_angle", NC_FLOAT, {w.dim("angles", 8)}), std::vector<double>(8, 0.5));
    auto metadata = metadata_of(w);
    ASSERT_TRUE(metadata) << metadata.error().display();
    EXPECT_EQ(metadata->sweep_group_names.size(), 9U);
    EXPECT_EQ(metadata->sweep_group_names.back(), "sweep_8");
    EXPECT_EQ(metadata->sweep_fixed_angles.size(), 8U);
}

TEST(CfRadial1Metadata, PlatformTypeCodes) {
    const std::pair<const char*, std::optional<PlatformType>> cases[] = {
        {"fixed", PlatformType::Fixed},   {"Vehicle", PlatformType::Vehicle},
        {"SHIP", PlatformType::Ship},     {"aircraft", PlatformType::Aircraft},
        {"satellite", PlatformType::Satellite}, {"aircraft_tail", std::nullopt},
        {"buoy", std::nullopt},           {"", std::nullopt},
    };
    for (const auto& [text, code] : cases) EXPECT_EQ(platform_type_code(text), code) << text;
}

}  // namespace
}  // namespace vorlan::cfradial1
