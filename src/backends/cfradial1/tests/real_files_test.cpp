// Recorded CfRadial1 files from several writers, and one netCDF file that is
// not CfRadial1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "backends/cfradial1/backend.hpp"
#include "testing/testdata.hpp"

namespace vorlan::cfradial1 {
namespace {

// One const backend serves every test; read, scan and read_sweep are all called on it without any
// state set up between calls.
const CfRadial1Backend BACKEND;

TEST(CfRadial1RealFiles, RhiWithGlobalCoverage) {
    VORLAN_TESTDATA_FILE(path, "cfradial1/cfrad.20211011_201733.023_to_20211011_201745.299_DOW8_RHI.nc");
    auto volume = BACKEND.read(path.string());
    ASSERT_TRUE(volume) << volume.error().display();
    const VolumeMetadata& m = volume->metadata;
    EXPECT_EQ(m.instrument_name, "DOW8");
    EXPECT_EQ(m.institution, "");
    EXPECT_EQ(m.time_coverage_start.format_iso_seconds(), "2021-10-11T20:17:33Z");
    EXPECT_EQ(m.time_coverage_end.format_iso_seconds(), "2021-10-11T20:17:45Z");
    EXPECT_FALSE(m.platform_type);  // a variable here, not a global attribute
    // Global attributes beyond the named fields are kept as text in the metadata's attribute map.
    EXPECT_EQ(m.attributes.at("time_units"), "seconds since 2021-10-11T20:17:33Z");
    EXPECT_EQ(m.sweep_group_names, std::vector<std::string>{"sweep_0"});
    ASSERT_EQ(m.sweep_fixed_angles.size(), 1U);
    EXPECT_NEAR(m.sweep_fixed_angles[0], 30.0, 0.01);
    ASSERT_EQ(volume->sweeps.size(), 1U);
    const SweepData& sweep = volume->sweeps[0];
    // This range-height scan is expected as SweepMode::ElevationSurveillance.
    EXPECT_EQ(sweep.metadata.sweep_mode, SweepMode::ElevationSurveillance);
    EXPECT_EQ(sweep.coordinates.time.size(), 160U);
    EXPECT_EQ(sweep.coordinates.range.size(), 1984U);
    EXPECT_EQ(sweep.moments.size(), 8U);
    const MomentData& dbz = sweep.moments.at("DBZHC");
    EXPECT_EQ(dbz.data.rows(), 160U);
    EXPECT_EQ(dbz.data.columns(), 1984U);
    // Only presence is checked: the packing attributes are optional fields, set when the file
    // carries them.
    EXPECT_TRUE(dbz.scale_factor);
    EXPECT_TRUE(dbz.add_offset);

    // Scanning reads the metadata without the moments and must agree with the full read, with a
    // real latitude.
    auto scanned = BACKEND.scan(path.string());
    ASSERT_TRUE(scanned);
    EXPECT_EQ(scanned->latitude, m.latitude);
    EXPECT_FALSE(std::isnan(m.latitude));
}

TEST(CfRadial1RealFiles, StoredSweepNumberKept) {
    VORLAN_TESTDATA_FILE(path, "cfradial1/cfrad.20211011_223602.712_to_20211011_223612.091_DOW8_RHI.nc");
    auto sweep = BACKEND.read_sweep(path.string(), 0);
    ASSERT_TRUE(sweep) << sweep.error().display();
    // The sweep number is the one stored in the file (2), not the index asked for (0).
    EXPECT_EQ(sweep->metadata.sweep_number, 2U);
    EXPECT_NEAR(sweep->metadata.fixed_angle, 184.0, 0.01);
    EXPECT_EQ(sweep->coordinates.time.size(), 148U);
    EXPECT_EQ(sweep->coordinates.range.size(), 950U);
    // The file has one sweep, so index 1 fails with the exact text shown.
    auto past = BACKEND.read_sweep(path.string(), 1);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().display(), "Invalid sweep index: 1");
}

TEST(CfRadial1RealFiles, AirborneTailRadar) {
    VORLAN_TESTDATA_FILE(path, "cfradial1/cfrad.20181010_122951.196_to_20181010_122955.166_N42RF-TS_AIR.nc");
    auto volume = BACKEND.read(path.string());
    ASSERT_TRUE(volume) << volume.error().display();
    ASSERT_EQ(volume->metadata.sweep_fixed_angles.size(), 1U);
    EXPECT_NEAR(volume->metadata.sweep_fixed_angles[0], -20.0, 0.01);
    // An airborne file is expected to fill altitude_agl.
    EXPECT_TRUE(volume->metadata.altitude_agl);
    const SweepData& sweep = volume->sweeps.at(0);
    EXPECT_EQ(sweep.metadata.sweep_mode, SweepMode::ElevationSurveillance);
    EXPECT_EQ(sweep.moments.size(), 17U);
    EXPECT_EQ(sweep.moments.at("DBZ").data.rows(), 360U);
    EXPECT_EQ(sweep.moments.at("DBZ").data.columns(), 627U);
}

TEST(CfRadial1RealFiles, RaggedMomentsFillTheirRays) {
    VORLAN_TESTDATA_FILE(path, "cfradial1/cfrad.20181010_123019.981_to_20181010_123023.958_N42RF-TM_AIR.nc");
    auto volume = BACKEND.read(path.string());
    ASSERT_TRUE(volume) << volume.error().display();
    ASSERT_EQ(volume->sweeps.size(), 1U);
    const SweepData& sweep = volume->sweeps[0];
    // Five moments are expected here, each filled from its ragged index into a full 360 by 627
    // grid.
    EXPECT_EQ(sweep.moments.size(), 5U);
    const MomentData& dbz = sweep.moments.at("DBZ");
    ASSERT_EQ(dbz.data.rows(), 360U);
    ASSERT_EQ(dbz.data.columns(), 627U);
    // Values as netCDF4 reads them unscaled: ray 0 holds 490 gates from
    // point 0, ray 100 all 627 from point 47381.
    EXPECT_EQ(dbz.data.at_unchecked(0, 0), 1254.0F);
    // A stored fill value stays as its number; NaN marks only gates past a ray's gate count.
    EXPECT_EQ(dbz.data.at_unchecked(0, 1), -32768.0F);
    EXPECT_EQ(dbz.data.at_unchecked(0, 2), 1591.0F);
    EXPECT_FALSE(std::isnan(dbz.data.at_unchecked(0, 489)));
    // Ray 0 holds 490 gates, so gate 490 is its first padded cell and gate 626 its last.
    EXPECT_TRUE(std::isnan(dbz.data.at_unchecked(0, 490)));
    EXPECT_TRUE(std::isnan(dbz.data.at_unchecked(0, 626)));
    // Ray 100 holds all 627 gates, so its last column is real data.
    EXPECT_EQ(dbz.data.at_unchecked(100, 626), 6311.0F);
    EXPECT_EQ(dbz.fill_value, -32768.0F);  // a 16-bit integer there
    EXPECT_EQ(dbz.scale_factor, 0.01F);
}

// Packed moments carry integer fill values, unpacked ones float fill values.
TEST(CfRadial1RealFiles, FillValuesOfEveryKind) {
    struct Case {
        const char* file;
        const char* moment;
        std::optional<float> fill_value;
    };
    // Each case pairs one moment with the fill value expected for it, std::nullopt where none
    // should be reported.
    const Case cases[] = {
        {"cfradial1/cfrad.20211011_201733.023_to_20211011_201745.299_DOW8_RHI.nc", "DBZHC", -32768.0F},
        {"cfradial1/cfrad.20211011_223602.712_to_20211011_223612.091_DOW8_RHI.nc", "VEL", -32768.0F},
        {"cfradial1/cfrad.20181010_122951.196_to_20181010_122955.166_N42RF-TS_AIR.nc", "VR", -32768.0F},
        {"cfradial1/example_plot_ppi_single_sweep.nc", "reflectivity_at_cor", -32767.0F},
        {"cfradial1/sgpxsaprcfrvptI4.a1.20200205.100827.nc", "reflectivity", -32767.0F},
        // An int32 moment without _FillValue.
        {"cfradial1/sgpxsaprcfrvptI4.a1.20200205.100827.nc", "radar_echo_classification", std::nullopt},
        {"cfradial1/example_cfradial_ppi.nc", "reflectivity_horizontal", -9999.0F},
        {"cfradial1/Z__C_RJTD_20230801200000_RDR_JMAGPV_RS47937_Gar0p250km0p70deg_PRref_N18_ANAL_cfrad.nc", "DBZH",
         9.999e20F},
        {"cfradial1/20220628072500_savevol_COSMO_LOOKUP_TEMP.nc", "temperature", std::nullopt},
    };
    for (const Case& c : cases) {
        VORLAN_TESTDATA_FILE(path, c.file);
        // Only sweep 0 of each file is read, which is enough to reach each named moment.
        auto sweep = BACKEND.read_sweep(path.string(), 0);
        ASSERT_TRUE(sweep) << c.file << ": " << sweep.error().display();
        ASSERT_TRUE(sweep->moments.count(c.moment)) << c.file << " " << c.moment;
        // The optional is compared whole, so a missing fill value must read back as std::nullopt
        // and not as a number.
        EXPECT_EQ(sweep->moments.at(c.moment).fill_value, c.fill_value) << c.file << " " << c.moment;
    }
}

// Where each file keeps its coverage, and the times netCDF4 reads there
// (the time variable's span as cftime converts it, to the microsecond).
TEST(CfRadial1RealFiles, EveryFileHasItsTimeCoverage) {
    struct Case {
        const char* file;
        const char* start;
        const char* end;
    };
    // Cases are grouped by where the coverage is stored: global attributes, character variables,
    // or only the time variable.
    const Case cases[] = {
        // Global attributes.
        {"cfradial1/cfrad.20211011_201733.023_to_20211011_201745.299_DOW8_RHI.nc", "2021-10-11T20:17:33Z",
         "2021-10-11T20:17:45Z"},
        {"cfradial1/cfrad.20211011_223602.712_to_20211011_223612.091_DOW8_RHI.nc", "2021-10-11T22:36:02Z",
         "2021-10-11T22:36:12Z"},
        {"cfradial1/cfrad.20181010_122951.196_to_20181010_122955.166_N42RF-TS_AIR.nc", "2018-10-10T12:29:51Z",
         "2018-10-10T12:29:55Z"},
        {"cfradial1/cfrad.20181010_123019.981_to_20181010_123023.958_N42RF-TM_AIR.nc", "2018-10-10T12:30:19Z",
         "2018-10-10T12:30:23Z"},
        // Character variables; the end before the start as stored.
        {"cfradial1/example_cfradial_ppi.nc", "2011-05-20T10:54:16Z", "2011-05-20T10:54:15Z"},
        {"cfradial1/example_cfradial_rhi.nc", "2011-05-20T11:36:06Z", "2011-05-20T11:35:38Z"},
        {"cfradial1/example_plot_ppi_single_sweep.nc", "2020-03-12T00:30:09Z", "2020-03-12T00:35:11Z"},
        {"cfradial1/Z__C_RJTD_20230801200000_RDR_JMAGPV_RS47937_Gar0p250km0p70deg_PRref_N18_ANAL_cfrad.nc",
         "2023-08-01T19:59:01Z", "2023-08-01T19:59:16Z"},
        {"cfradial1/20220628072500_savevol_COSMO_LOOKUP_TEMP.nc", "2022-06-28T07:21:36Z", "2022-06-28T07:21:36Z"},
        // Only the time variable, in "seconds since 2020-02-05 10:08:25 0:00".
        {"cfradial1/sgpxsaprcfrvptI4.a1.20200205.100827.nc", "2020-02-05T10:08:27.453999Z",
         "2020-02-05T10:09:03.315999Z"},
    };
    for (const Case& c : cases) {
        VORLAN_TESTDATA_FILE(path, c.file);
        auto scanned = BACKEND.scan(path.string());
        ASSERT_TRUE(scanned) << c.file << ": " << scanned.error().display();
        // The expected strings are parsed as RFC 3339, so fractional seconds, as in the last case,
        // must match to the microsecond.
        EXPECT_EQ(scanned->time_coverage_start, *UtcDateTime::parse_rfc3339(c.start)) << c.file;
        EXPECT_EQ(scanned->time_coverage_end, *UtcDateTime::parse_rfc3339(c.end)) << c.file;
        auto volume = BACKEND.read(path.string());
        ASSERT_TRUE(volume) << c.file << ": " << volume.error().display();
        // The sweep list scan reports must have the same length as the sweeps a full read returns.
        EXPECT_EQ(volume->sweeps.size(), scanned->sweep_group_names.size()) << c.file;
    }
}

TEST(CfRadial1RealFiles, SweepsOfFilesWithCoverageVariables) {
    struct Case {
        const char* file;
        std::uint64_t index;
        SweepMode mode;
        std::size_t rays, gates, moments;
    };
    // A rays value of 0 skips the ray count check for that case, as for sweep 3 of the
    // single-sweep PPI file.
    const Case cases[] = {
        {"cfradial1/example_cfradial_rhi.nc", 0, SweepMode::ElevationSurveillance, 40, 45, 1},
        // 360 one-ray vertically pointing sweeps.
        {"cfradial1/sgpxsaprcfrvptI4.a1.20200205.100827.nc", 0, SweepMode::VerticalPointing, 1, 201, 17},
        // Mode rows padded with blanks.
        {"cfradial1/example_plot_ppi_single_sweep.nc", 3, SweepMode::AzimuthSurveillance, 0, 755, 1},
        // string_length is the unlimited dimension.
        {"cfradial1/Z__C_RJTD_20230801200000_RDR_JMAGPV_RS47937_Gar0p250km0p70deg_PRref_N18_ANAL_cfrad.nc", 0,
         SweepMode::AzimuthSurveillance, 512, 600, 1},
        {"cfradial1/20220628072500_savevol_COSMO_LOOKUP_TEMP.nc", 0, SweepMode::AzimuthSurveillance, 360, 492, 1},
    };
    for (const Case& c : cases) {
        VORLAN_TESTDATA_FILE(path, c.file);
        auto sweep = BACKEND.read_sweep(path.string(), c.index);
        ASSERT_TRUE(sweep) << c.file << ": " << sweep.error().display();
        EXPECT_EQ(sweep->metadata.sweep_mode, c.mode) << c.file;
        if (c.rays != 0) {
            EXPECT_EQ(sweep->coordinates.time.size(), c.rays) << c.file;
        }
        EXPECT_EQ(sweep->coordinates.range.size(), c.gates) << c.file;
        EXPECT_EQ(sweep->moments.size(), c.moments) << c.file;
        // Every moment must have one row per ray of its sweep.
        for (const auto& [name, moment] : sweep->moments)
            EXPECT_EQ(moment.data.rows(), sweep->coordinates.time.size()) << c.file << " " << name;
    }
}

TEST(CfRadial1RealFiles, LastOfManyOneRaySweeps) {
    VORLAN_TESTDATA_FILE(path, "cfradial1/sgpxsaprcfrvptI4.a1.20200205.100827.nc");
    // Index 359 is the last of 360 one-ray sweeps; 360 is one past the end and must fail as an
    // invalid sweep index.
    auto last = BACKEND.read_sweep(path.string(), 359);
    ASSERT_TRUE(last) << last.error().display();
    EXPECT_EQ(last->coordinates.azimuth.size(), 1U);
    EXPECT_EQ(last->moments.at("attenuation_corrected_reflectivity_h").data.rows(), 1U);
    auto past = BACKEND.read_sweep(path.string(), 360);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().kind, ErrorKind::InvalidSweepIndex);
}

// A whole read shares the sweep variables and reads small sweeps' rows in
// blocks; every sweep must still equal the sweep read alone.
TEST(CfRadial1RealFiles, WholeReadEqualsSweepReads) {
    for (const char* name : {"cfradial1/sgpxsaprcfrvptI4.a1.20200205.100827.nc",
                             "cfradial1/example_plot_ppi_single_sweep.nc",
                             "cfradial1/cfrad.20181010_123019.981_to_20181010_123023.958_N42RF-TM_AIR.nc"}) {
        VORLAN_TESTDATA_FILE(path, name);
        auto volume = BACKEND.read(path.string());
        ASSERT_TRUE(volume) << name << ": " << volume.error().display();
        // The step of 1 + size / 7 samples about seven sweeps per file; for 360 sweeps the step is
        // 52, checking sweeps 0, 52, up to 312, and a one-sweep file checks sweep 0 alone.
        for (std::size_t i = 0; i < volume->sweeps.size(); i += 1 + volume->sweeps.size() / 7) {
            auto alone = BACKEND.read_sweep(path.string(), i);
            ASSERT_TRUE(alone) << name << " " << i;
            const SweepData& whole = volume->sweeps[i];
            EXPECT_EQ(whole.coordinates.time, alone->coordinates.time) << name << " " << i;
            EXPECT_EQ(whole.coordinates.azimuth, alone->coordinates.azimuth) << name << " " << i;
            ASSERT_EQ(whole.moments.size(), alone->moments.size()) << name << " " << i;
            for (const auto& [moment_name, moment] : whole.moments) {
                const MomentData& other = alone->moments.at(moment_name);
                ASSERT_EQ(moment.data.size(), other.data.size()) << moment_name;
                // Comparing bytes lets NaN gates match, where a float comparison would report NaN
                // as unequal to itself.
                EXPECT_EQ(std::memcmp(moment.data.data(), other.data.data(), moment.data.size() * sizeof(float)), 0)
                    << name << " " << i << " " << moment_name;
                EXPECT_EQ(moment.units, other.units);
                EXPECT_EQ(moment.scale_factor, other.scale_factor);
            }
        }
    }
}

TEST(CfRadial1RealFiles, NotCfRadialNetCdf) {
    VORLAN_TESTDATA_FILE(path, "cfradial1/edge_netcdf.nc");
    auto scanned = BACKEND.scan(path.string());
    ASSERT_FALSE(scanned);
    // Scan and read_sweep are expected to fail on different variables: latitude for a scan,
    // sweep_start_ray_index for a sweep read.
    EXPECT_EQ(scanned.error().display(), "Missing required variable: latitude");
    auto sweep = BACKEND.read_sweep(path.string(), 0);
    ASSERT_FALSE(sweep);
    EXPECT_EQ(sweep.error().display(), "Missing required variable: sweep_start_ray_index");
}

}  // namespace
}  // namespace vorlan::cfradial1
