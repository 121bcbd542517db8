// Volume metadata from global attributes and the site and sweep variables.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "backends/cfradial1/metadata.hpp"
#include "backends/cfradial1/time_coverage.hpp"
#include "backends/cfradial1/tests/volume_fixture.hpp"

namespace vorlan::cfradial1 {
namespace {

using namespace testing;

// The writer is closed first so the file is complete on disk. An open failure is returned
// unchanged. The budget is sized from CFRADIAL1_GRID_BOUND and the file's size.
Result<VolumeMetadata> metadata_of(NcWriter& w) {
    w.close();
    auto file = NcFile::open(w.path());
    if (!file) return file.error();
    GridBudget budget(CFRADIAL1_GRID_BOUND, file->size_bytes());
    return read_cfradial1_metadata(*file, budget);
}

TEST(CfRadial1Metadata, WholeVolume) {
    NcWriter w;
    write_volume(w);
    // An empty instrument_name stays empty rather than being replaced, while a missing institution
    // becomes "unknown".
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
    // The int -1 comes back as 4294967295, its 32-bit unsigned value.
    EXPECT_EQ(metadata->volume_number, 4294967295U);
    // "SHIP" matches case-insensitively, and the sweep group names follow the sweep index. With no
    // time units written, the optional fields stay unset and attributes stay empty.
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
    // The frequency variable is NC_FLOAT, so 9.4e9 is expected at float precision. An absent
    // volume_number reads as 0, and the unknown "buoy" leaves the platform unset.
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
    // An offset is converted to UTC, so 20:28:34+02:00 gives 18:28:34Z. Fractions are dropped by
    // format_iso_seconds. A missing zone, a blank separator or an empty text do not parse.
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
    // The start attribute does not parse, and with no time variable there is nothing to fall back
    // on, so the start is reported missing although the end is valid.
    auto metadata = metadata_of(w);
    ASSERT_FALSE(metadata);
    EXPECT_EQ(metadata.error().display(), "Missing required attribute: time_coverage_start");
}

TEST(CfRadial1Metadata, StringTypedCoverageIsMissing) {
    NcWriter w;
    write_site(w);
    write_sweeps(w);
    w.att_text(NC_GLOBAL, "time_coverage_start", "2008-09-14T18:28:34Z");
    // An NC_STRING attribute does not count as a coverage attribute. It is reported as missing,
    // with the attribute's name as the text.
    w.att_string(NC_GLOBAL, "time_coverage_end", "2008-09-14T18:33:00Z");
    auto metadata = metadata_of(w);
    ASSERT_FALSE(metadata);
    EXPECT_EQ(metadata.error().kind, ErrorKind::MissingAttribute);
    EXPECT_EQ(metadata.error().text, "time_coverage_end");
}

// The parse is dereferenced unchecked, so utc takes only valid RFC 3339 literals.
UtcDateTime utc(const char* text) { return *UtcDateTime::parse_rfc3339(text); }

// Each end falls back on its own: attribute, then variable, then time span.
TEST(CfRadial1Metadata, CoverageFromAttributeVariableOrTimeSpan) {
    struct Case {
        const char* what;
        void (*write)(NcWriter&);
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {"unparsable attribute, NUL-padded character variable",
         [](NcWriter& w) {
             // The unparsable start attribute falls through to the variable. Trailing NULs in one
             // variable and trailing blanks in the other are both trimmed before parsing.
             w.att_text(NC_GLOBAL, "time_coverage_start", "2008-09-14T18:28:34");
             const int length = w.dim("string_length", 32);
             w.put_text(w.var("time_coverage_start", NC_CHAR, {length}),
                        std::string("2008-09-14T18:28:34Z") + std::string(12, '\0'));
             w.put_text(w.var("time_coverage_end", NC_CHAR, {length}),
                        std::string("2008-09-14T18:33:00Z") + std::string(12, ' '));
         },
         "2008-09-14T18:28:34Z", "2008-09-14T18:33:00Z"},
        {"string variables",
         [](NcWriter& w) {
             // NC_STRING variables are accepted whether scalar or of one element, and the +02:00
             // offset still converts to 18:28:34Z.
             w.put_strings(w.var("time_coverage_start", NC_STRING, {}), {"2008-09-14T20:28:34+02:00"});
             w.put_strings(w.var("time_coverage_end", NC_STRING, {w.dim("one", 1)}), {"2008-09-14T18:33:00Z"});
         },
         "2008-09-14T18:28:34Z", "2008-09-14T18:33:00Z"},
        {"time span with a blank and no zone",
         [](NcWriter& w) { w.att_text(w.var_id("time"), "units", "seconds since 2008-09-14 18:00:00"); },
         "2008-09-14T18:16:40Z", "2008-09-14T18:16:59Z"},
        {"attribute start, time-span end",
         [](NcWriter& w) {
             // The start comes from the attribute while the end, having no attribute or variable,
             // comes from the time span, so the two ends fall back independently.
             w.att_text(NC_GLOBAL, "time_coverage_start", "2008-09-14T18:28:34Z");
             w.att_text(w.var_id("time"), "units", "seconds since 2008-09-14T18:00:00Z");
         },
         "2008-09-14T18:28:34Z", "2008-09-14T18:16:59Z"},
    };
    for (const Case& c : cases) {
        NcWriter w;
        write_site(w);
        write_sweeps(w);
        write_rays(w);  // time holds 1000..1019
        c.write(w);
        auto metadata = metadata_of(w);
        ASSERT_TRUE(metadata) << c.what << ": " << metadata.error().display();
        EXPECT_EQ(metadata->time_coverage_start, utc(c.start)) << c.what;
        EXPECT_EQ(metadata->time_coverage_end, utc(c.end)) << c.what;
    }
}

// The ray times' reference, even where the coverage comes from elsewhere.
TEST(CfRadial1Metadata, TimeUnitsAreAnAttribute) {
    NcWriter w;
    write_volume(w);
    w.att_text(w.var_id("time"), "units", "seconds since 2008-09-14T18:00:00Z");
    auto metadata = metadata_of(w);
    ASSERT_TRUE(metadata) << metadata.error().display();
    EXPECT_EQ(metadata->time_coverage_start.format_iso_seconds(), "2008-09-14T18:28:34Z");
    // The units text is copied verbatim into attributes under time_units, even though the coverage
    // start came from write_volume's attribute.
    EXPECT_EQ(metadata->attributes,
              (std::unordered_map<std::string, std::string>{{"time_units", "seconds since 2008-09-14T18:00:00Z"}}));
}

TEST(CfRadial1Metadata, CoverageMissingEverywhere) {
    // Absent units, units other than seconds, and an unparsable reference each leave no span. The
    // start is then reported as missing first.
    const char* units_cases[] = {nullptr, "hours since 2008-09-14T18:00:00Z", "seconds since yesterday"};
    for (const char* units : units_cases) {
        NcWriter w;
        write_site(w);
        write_sweeps(w);
        write_rays(w);
        if (units) w.att_text(w.var_id("time"), "units", units);
        auto metadata = metadata_of(w);
        ASSERT_FALSE(metadata) << (units ? units : "no units");
        EXPECT_EQ(metadata.error().display(), "Missing required attribute: time_coverage_start");
    }
    NcWriter w;
    write_site(w);
    write_sweeps(w);
    w.att_text(NC_GLOBAL, "time_coverage_start", "2008-09-14T18:28:34Z");
    // The start attribute is present, but with no time variable the end has no source and is the
    // one reported.
    auto metadata = metadata_of(w);  // no time variable at all
    ASSERT_FALSE(metadata);
    EXPECT_EQ(metadata.error().display(), "Missing required attribute: time_coverage_end");
}

TEST(CfRadial1Metadata, SecondsSinceUnits) {
    // Accepted forms include T or a blank separator, offsets such as "0:00", "-6:00" or "UTC",
    // fractional seconds, unpadded fields and a bare date read as midnight. Surrounding blanks are
    // ignored. For example, 18:28:34 at -6:00 becomes 00:28:34Z on the next day.
    const std::pair<const char*, const char*> cases[] = {
        {"seconds since 2008-09-14T18:28:34Z", "2008-09-14T18:28:34Z"},
        {"seconds since 2008-09-14T20:28:34+02:00", "2008-09-14T18:28:34Z"},
        {"seconds since 2008-09-14 18:28:34", "2008-09-14T18:28:34Z"},
        {"seconds since 2008-09-14 18:28:34 0:00", "2008-09-14T18:28:34Z"},
        {"seconds since 2008-09-14 18:28:34 -6:00", "2008-09-15T00:28:34Z"},
        {"seconds since 2008-09-14 18:28:34 UTC", "2008-09-14T18:28:34Z"},
        {"seconds since 2008-09-14T18:28:34.5", "2008-09-14T18:28:34.5Z"},
        {"seconds since 2008-9-4 8:28", "2008-09-04T08:28:00Z"},
        {"seconds since 2008-09-14", "2008-09-14T00:00:00Z"},
        {" seconds since 2008-09-14T18:28:34Z ", "2008-09-14T18:28:34Z"},
    };
    for (const auto& [units, expected] : cases) {
        auto parsed = parse_seconds_since(units);
        ASSERT_TRUE(parsed) << units;
        EXPECT_EQ(*parsed, utc(expected)) << units;
    }
    // Refused are a missing reference, a T with no time, month 13, hour 25, offset +25, units of
    // minutes or days, and a missing "since".
    for (const char* units : {"seconds since", "seconds since 2008-09-14T", "seconds since 2008-13-01",
                              "seconds since 2008-09-14 25:00", "seconds since 2008-09-14 18:28:34 +25",
                              "minutes since 2008-09-14", "days since 2008-09-14 18:28:34Z", "seconds"})
        EXPECT_FALSE(parse_seconds_since(units)) << units;
}

// With neither site nor coverage written, the error names latitude, so the site is checked before
// the coverage.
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
    // sweep_number has 9 values on "sweep", while fixed_angle has 8 on its own "angles" dimension.
    // The group names follow sweep_number's 9, and the angles keep their own 8.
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
    // Names match in any case, but only whole. A suffixed name, an unknown name or the empty text
    // all give no platform type.
    for (const auto& [text, code] : cases) EXPECT_EQ(platform_type_code(text), code) << text;
}

}  // namespace
}  // namespace vorlan::cfradial1
