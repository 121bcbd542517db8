/*
 * Unit tests of build_metadata and sweep_attrs_from_cut on DecodedVolume values built by hand.
 * volume_of fills the VCP fields the builder reads, and one_sweep_volume adds a single radial, so
 * each test changes only the input it probes: site constants, header station or time, pattern
 * number, supplemental and sequencing words, RDA status or the cut list. The source string passed
 * beside the volume is a path or a label such as <bytes>, and it supplies the station name when
 * the data has none.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "backends/nexrad/metadata.hpp"
#include "radial_fixtures.hpp"

namespace vorlan::nexrad {
namespace {

using testing::cut_at;
using testing::radial;
using testing::sweep_of;

// Defaults are pattern 212 with one cut coded 91, and velocity resolution and pulse width codes of
// 2, which read as 0.5 and short; the cut count follows the cut list.
DecodedVolume volume_of(std::vector<DecodedSweep> sweeps, std::vector<ElevationCut> cuts = {cut_at(91)},
                        std::uint16_t pattern = 212) {
    DecodedVolume volume{};
    volume.vcp.pattern_number = pattern;
    volume.vcp.number_of_elevation_cuts = static_cast<std::uint16_t>(cuts.size());
    volume.vcp.velocity_resolution = 2;
    volume.vcp.pulse_width = 2;
    volume.vcp.cuts = std::move(cuts);
    volume.sweeps = std::move(sweeps);
    return volume;
}

DecodedVolume one_sweep_volume() { return volume_of({sweep_of({radial(0.0f)})}); }

// Copies the first four characters of id into station_id, so id needs at least four; the heights
// feed altitude, 370 + 20 = 390, and altitude_agl, 20.
SiteConstants site(std::string_view id) {
    SiteConstants constants{};
    for (std::size_t i = 0; i < 4; ++i) constants.station_id[i] = static_cast<std::byte>(id[i]);
    constants.latitude = 33.65414f;
    constants.longitude = -101.81417f;
    constants.site_height = 370;
    constants.feedhorn_height = 20;
    return constants;
}

TEST(BuildMetadata, SiteFromTheVolumeBlock) {
    DecodedVolume volume = one_sweep_volume();
    volume.volume_block = site("KLBB");
    // Site constants win over the file name: the path names KTLX but the result is KLBB.
    const VolumeMetadata metadata = build_metadata(volume, "KTLX20130520_201643_V06");
    EXPECT_EQ(metadata.instrument_name, "KLBB");
    EXPECT_EQ(metadata.institution, "NOAA/NWS");
    EXPECT_EQ(metadata.latitude, static_cast<double>(33.65414f));
    EXPECT_EQ(metadata.longitude, static_cast<double>(-101.81417f));
    EXPECT_EQ(metadata.altitude, 390.0);
    EXPECT_EQ(metadata.altitude_agl, 20.0);
    EXPECT_EQ(metadata.platform_type, PlatformType::Fixed);
    // These stay at zero or empty for a Level II volume.
    EXPECT_EQ(metadata.volume_number, 0u);
    EXPECT_FALSE(metadata.frequency);
    EXPECT_FALSE(metadata.site_id);
    EXPECT_FALSE(metadata.sigmet_attrs);
}

TEST(BuildMetadata, StationIdBytesAreDecodedLossily) {
    DecodedVolume volume = one_sweep_volume();
    // 0xFF is not valid UTF-8 and becomes U+FFFD, the bytes EF BF BD, while the other bytes pass
    // through.
    volume.volume_block = site("K\xFFXY");
    EXPECT_EQ(build_metadata(volume, "<bytes>").instrument_name, "K\xEF\xBF\xBDXY");
}

// Without site constants the position is NaN and the station comes from a parseable file name; the
// <bytes> and <chunks> labels give UNKN.
TEST(BuildMetadata, WithoutSiteConstantsTheNameComesFromTheSource) {
    const DecodedVolume volume = one_sweep_volume();
    const VolumeMetadata from_file = build_metadata(volume, "/data/KTLX20130520_201643_V06");
    EXPECT_EQ(from_file.instrument_name, "KTLX");
    EXPECT_TRUE(std::isnan(from_file.latitude));
    EXPECT_TRUE(std::isnan(from_file.longitude));
    EXPECT_TRUE(std::isnan(from_file.altitude));
    EXPECT_FALSE(from_file.altitude_agl);
    EXPECT_EQ(build_metadata(volume, "<bytes>").instrument_name, "UNKN");
    EXPECT_EQ(build_metadata(volume, "<chunks>").instrument_name, "UNKN");
}

// Precedence runs from site constants to the header's station, then the file name, then UNKN.
TEST(BuildMetadata, WithoutSiteConstantsTheVolumeHeaderNamesTheStation) {
    DecodedVolume volume = one_sweep_volume();
    volume.header_station = "KLIX";
    EXPECT_EQ(build_metadata(volume, "<bytes>").instrument_name, "KLIX");
    EXPECT_EQ(build_metadata(volume, "/data/KTLX20130520_201643_V06").instrument_name, "KLIX");
    volume.volume_block = site("KLBB");
    EXPECT_EQ(build_metadata(volume, "<bytes>").instrument_name, "KLBB");
}

// A half is taken as degrees when it lies within ±90 or ±180, bounds included; both halves are
// divided by 1000 only when both lie outside degrees and within ±90000 and ±180000, as 32926 and
// -96968 become 32.926 and -96.968. Non-finite halves give NaN.
TEST(BuildMetadata, SitePositionsScaledOnlyWhenBothHalvesAreThousandths) {
    struct Case {
        float latitude, longitude;
        double want_latitude, want_longitude;
    } cases[] = {
        {33.65414f, -101.81417f, static_cast<double>(33.65414f), static_cast<double>(-101.81417f)},
        {90.0f, -180.0f, 90.0, -180.0},
        {32926.0f, -96968.0f, 32.926, -96.968},
        {-90000.0f, 180000.0f, -90.0, 180.0},
        // A half out of range is none, and leaves the other as it is.
        {45.0f, -200.0f, 45.0, NAN},
        {32926.0f, -96.968f, NAN, static_cast<double>(-96.968f)},
        {91000.0f, 10.0f, NAN, 10.0},
        {91000.0f, 200000.0f, NAN, NAN},
        {32926.0f, -181000.0f, NAN, NAN},
        {NAN, 10.0f, NAN, 10.0},
        {10.0f, INFINITY, 10.0, NAN},
        {-INFINITY, INFINITY, NAN, NAN},
    };
    for (const Case& c : cases) {
        DecodedVolume volume = one_sweep_volume();
        SiteConstants constants = site("TDAL");
        constants.latitude = c.latitude;
        constants.longitude = c.longitude;
        volume.volume_block = constants;
        const VolumeMetadata metadata = build_metadata(volume, "<bytes>");
        // NaN never equals NaN, so a NaN expectation is matched with isnan.
        const auto same = [](double got, double want) { return std::isnan(want) ? std::isnan(got) : got == want; };
        EXPECT_TRUE(same(metadata.latitude, c.want_latitude)) << c.latitude << " read " << metadata.latitude;
        EXPECT_TRUE(same(metadata.longitude, c.want_longitude)) << c.longitude << " read " << metadata.longitude;
        // Altitude is unaffected by how the position is scaled.
        EXPECT_EQ(metadata.altitude, 390.0);
    }
}

// Every pattern gives exactly three attributes; scan_name and vcp come from the number even when
// the description is Unknown VCP, as for 0 and 22.
TEST(BuildMetadata, PatternAttributes) {
    struct Case {
        std::uint16_t pattern;
        const char* description;
    };
    const Case cases[] = {
        {212, "Convective precipitation, dual-pol"},  {12, "Convective precipitation, dual-pol"},
        {21, "Convective precipitation, mid-range"},  {121, "Convective precipitation, mid-range"},
        {31, "Clear-air mode, light or no precipitation"}, {32, "Clear-air mode, light or no precipitation"},
        {34, "Clear-air mode, dual-pol"},             {35, "Clear-air mode, dual-pol (high res)"},
        {80, "Convective precipitation (deprecated)"}, {90, "Convective precipitation, special"},
        {112, "MPDA convective precipitation"},      {215, "Convective precipitation, dual-pol (high alt)"},
        {0, "Unknown VCP"},                          {22, "Unknown VCP"},
    };
    for (const Case& c : cases) {
        const VolumeMetadata metadata = build_metadata(volume_of({sweep_of({radial(0.0f)})}, {cut_at(91)}, c.pattern),
                                                       "<bytes>");
        ASSERT_EQ(metadata.attributes.size(), 3u);
        EXPECT_EQ(metadata.attributes.at("scan_name"), "VCP-" + std::to_string(c.pattern));
        EXPECT_EQ(metadata.attributes.at("vcp"), std::to_string(c.pattern));
        EXPECT_EQ(metadata.attributes.at("vcp_description"), c.description);
    }
}

TEST(BuildMetadata, DynamicScanTypeAndVolumeFlagsFromTheSupplementalWord) {
    struct Case {
        std::uint16_t supplemental;
        const char* scan_type;
    };
    // Bit 0 marks SAILS with its count in bits 1-3, and bit 4 marks MRLE with its count in bits
    // 5-7. A count of 0 drops the ' x n' suffix, so 0x0007 reads SAILS x 3 and 0x0030 MRLE x 1,
    // while 0x0011, with both flags set, reads SAILS.
    const Case cases[] = {
        {0x0000, "standard"}, {0x0001, "SAILS"}, {0x0007, "SAILS x 3"}, {0x0030, "MRLE x 1"},
        {0x0010, "MRLE"},     {0x0011, "SAILS"}, {0x00F0, "MRLE x 7"},
    };
    for (const Case& c : cases) {
        DecodedVolume volume = one_sweep_volume();
        volume.vcp.vcp_supplemental = c.supplemental;
        EXPECT_EQ(build_metadata(volume, "<bytes>").nexrad_attrs->dynamic_scan_type, c.scan_type) << c.supplemental;
    }
    DecodedVolume volume = one_sweep_volume();
    volume.vcp.vcp_supplemental = 0x0800 | 0x1000 | 0xA000;  // MPDA, base tilts, base-tilt count 5
    // 0x4000 in the sequencing word sets vcp_truncated but not vcp_sequence_active.
    volume.vcp.vcp_sequencing = 0x4000;
    const NexradVolumeAttrs attrs = *build_metadata(volume, "<bytes>").nexrad_attrs;
    EXPECT_TRUE(attrs.mpda_vcp);
    EXPECT_TRUE(attrs.base_tilt_vcp);
    EXPECT_EQ(attrs.num_base_tilts, 5);
    EXPECT_TRUE(attrs.vcp_truncated);
    EXPECT_FALSE(attrs.vcp_sequence_active);
}

TEST(BuildMetadata, ResolutionPulseWidthAndCutCount) {
    DecodedVolume volume = one_sweep_volume();
    // Resolution code 2 reads 0.5 and pulse width code 2 reads short; code 4 reads 1.0 and long;
    // codes 3 and 0 give NaN and an empty string.
    NexradVolumeAttrs attrs = *build_metadata(volume, "<bytes>").nexrad_attrs;
    EXPECT_EQ(attrs.doppler_velocity_resolution, 0.5f);
    EXPECT_EQ(attrs.vcp_pulse_width, "short");
    volume.vcp.velocity_resolution = 4;
    volume.vcp.pulse_width = 4;
    volume.vcp.number_of_elevation_cuts = 256;  // a synthesised pattern of 256 cuts reads 0
    attrs = *build_metadata(volume, "<bytes>").nexrad_attrs;
    EXPECT_EQ(attrs.doppler_velocity_resolution, 1.0f);
    EXPECT_EQ(attrs.vcp_pulse_width, "long");
    EXPECT_EQ(attrs.number_elevation_cuts, 0u);
    volume.vcp.velocity_resolution = 3;
    volume.vcp.pulse_width = 0;
    attrs = *build_metadata(volume, "<bytes>").nexrad_attrs;
    EXPECT_TRUE(std::isnan(attrs.doppler_velocity_resolution));
    EXPECT_EQ(attrs.vcp_pulse_width, "");
}

TEST(BuildMetadata, RdaStatusFieldsOrZero) {
    DecodedVolume volume = one_sweep_volume();
    // Without an RDA status these fields are zero or false.
    NexradVolumeAttrs attrs = *build_metadata(volume, "<bytes>").nexrad_attrs;
    EXPECT_EQ(attrs.super_res_status, 0);
    EXPECT_EQ(attrs.rda_build_number, 0);
    EXPECT_EQ(attrs.operational_mode, 0);
    EXPECT_FALSE(attrs.avset_enabled);
    EXPECT_FALSE(attrs.ebc_enabled);
    RdaStatus status{};
    status.rda_build_number = 1900;
    status.operational_mode = 4;
    status.super_resolution_status = 2;
    // Bits 1 and 3 of the flag word are set, and together they turn on both avset_enabled and
    // ebc_enabled.
    status.rda_scan_and_data_flags = 0b1010;
    volume.rda_status = status;
    attrs = *build_metadata(volume, "<bytes>").nexrad_attrs;
    EXPECT_EQ(attrs.rda_build_number, 1900);
    EXPECT_EQ(attrs.operational_mode, 4);
    EXPECT_EQ(attrs.super_res_status, 2);
    EXPECT_TRUE(attrs.avset_enabled);
    EXPECT_TRUE(attrs.ebc_enabled);
}

TEST(SweepAttrsFromCut, LabelsCodesAndFlags) {
    ElevationCut cut = cut_at(91);
    cut.waveform_type = 9;
    cut.channel_configuration = 2;
    // The high bits of 0xF7 are dropped, so super_resolution reads 7.
    cut.super_resolution_control = 0xF7;
    // Bit 0 SAILS with sequence number 5 in bits 1-3, bit 4 MRLE with number 3 in bits 5-7, bit 9
    // MPDA and bit 10 base tilt.
    cut.supplemental_data = 0x0001 | (5 << 1) | 0x0010 | (3 << 5) | 0x0200 | 0x0400;
    NexradSweepAttrs attrs = sweep_attrs_from_cut(cut);
    EXPECT_EQ(attrs.waveform_type, "9");
    EXPECT_EQ(attrs.channel_config, "sz2_phase_coding");
    EXPECT_EQ(attrs.super_resolution, 7);
    EXPECT_TRUE(attrs.sails_cut);
    EXPECT_EQ(attrs.sails_sequence_number, 5);
    EXPECT_TRUE(attrs.mrle_cut);
    EXPECT_EQ(attrs.mrle_sequence_number, 3);
    EXPECT_TRUE(attrs.mpda_cut);
    EXPECT_TRUE(attrs.base_tilt_cut);

    // Waveform codes 0 to 4 and channel codes 0 to 2 have labels; any other code, such as 5, 3 or
    // 200, is written as its number.
    const char* waveforms[] = {"not_applicable", "contiguous_surveillance", "contiguous_doppler", "batch",
                               "staggered_pulse_pair", "5"};
    for (std::uint8_t code = 0; code < 6; ++code) {
        cut.waveform_type = code;
        EXPECT_EQ(sweep_attrs_from_cut(cut).waveform_type, waveforms[code]);
    }
    const char* channels[] = {"constant_phase", "random_phase", "sz2_phase_coding", "3"};
    for (std::uint8_t code = 0; code < 4; ++code) {
        cut.channel_configuration = code;
        EXPECT_EQ(sweep_attrs_from_cut(cut).channel_config, channels[code]);
    }
    cut.waveform_type = 200;
    EXPECT_EQ(sweep_attrs_from_cut(cut).waveform_type, "200");
}

// Fourteen sweeps against twelve cuts: cut codes 0x0400 to 0x0407 all read 5.625 since bits 0-2
// are ignored, while sweeps 12 and 13 get their radials' median elevation, 1.5, and default
// attributes.
TEST(BuildMetadata, SweepsBeyondThePatternGetTheMedianElevationAndEmptyAttributes) {
    std::vector<DecodedSweep> sweeps;
    std::vector<ElevationCut> cuts;
    for (int i = 0; i < 14; ++i) {
        sweeps.push_back(sweep_of({radial(0.0f, std::nullopt, MomentKind::Reflectivity, 100.0, 1.5f)}));
        if (i < 12) cuts.push_back(cut_at(static_cast<std::uint16_t>(0x0400 + (i & 7))));
    }
    cuts[0].waveform_type = 1;
    const VolumeMetadata metadata = build_metadata(volume_of(std::move(sweeps), std::move(cuts)), "<bytes>");
    const NexradVolumeAttrs& attrs = *metadata.nexrad_attrs;
    // number_elevation_cuts is the pattern's count and actual_elevation_cuts the sweeps found;
    // group names count from sweep_0.
    EXPECT_EQ(attrs.number_elevation_cuts, 12u);
    EXPECT_EQ(attrs.actual_elevation_cuts, 14u);
    ASSERT_EQ(attrs.sweep_attrs.size(), 14u);
    EXPECT_EQ(attrs.sweep_attrs[0].waveform_type, "contiguous_surveillance");
    EXPECT_EQ(attrs.sweep_attrs[12], NexradSweepAttrs{});
    EXPECT_EQ(attrs.sweep_attrs[13], NexradSweepAttrs{});
    ASSERT_EQ(metadata.sweep_fixed_angles.size(), 14u);
    EXPECT_EQ(metadata.sweep_fixed_angles[11], 5.625);
    EXPECT_EQ(metadata.sweep_fixed_angles[12], 1.5);
    ASSERT_EQ(metadata.sweep_group_names.size(), 14u);
    EXPECT_EQ(metadata.sweep_group_names[13], "sweep_13");
}

// Coverage spans the earliest and latest radial times over all sweeps, from 150.5 in sweep 0 to
// 300 in sweep 2, with the start's half second kept as 500'000'000 ns.
TEST(BuildMetadata, CoverageTimesSweepTimeRangesAndIncompleteSweeps) {
    std::vector<DecodedSweep> sweeps;
    sweeps.push_back(sweep_of({radial(0.0f, std::nullopt, MomentKind::Reflectivity, 200.25),
                               radial(1.0f, std::nullopt, MomentKind::Reflectivity, 150.5)}));
    // A time of -1 leaves the radial without a time, so sweep 1 has no time range and adds nothing
    // to coverage.
    sweeps.push_back(sweep_of({radial(0.0f, std::nullopt, MomentKind::Reflectivity, -1.0)}));
    // The false flag marks this sweep incomplete, so its index 2 is listed.
    sweeps.push_back(sweep_of({radial(0.0f, std::nullopt, MomentKind::Reflectivity, 300.0)}, false));
    const VolumeMetadata metadata = build_metadata(volume_of(std::move(sweeps)), "<bytes>");
    EXPECT_EQ(metadata.time_coverage_start, *UtcDateTime::from_unix(150, 500'000'000));
    EXPECT_EQ(metadata.time_coverage_end, *UtcDateTime::from_unix(300));
    const auto& ranges = metadata.nexrad_attrs->sweep_time_ranges;
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[0], (std::pair{150.5, 200.25}));
    EXPECT_FALSE(ranges[1]);
    EXPECT_EQ(ranges[2], (std::pair{300.0, 300.0}));
    EXPECT_EQ(metadata.incomplete_sweeps, (std::vector<std::uint64_t>{2}));
    // A sweep beyond the single cut and without elevations of note: median.
    EXPECT_EQ(metadata.sweep_fixed_angles[0], 0.4833984375);
    EXPECT_EQ(metadata.sweep_fixed_angles[1], static_cast<double>(0.5f));
}

// Radial times come first; with none, the header time fills both ends, and with no header either,
// both ends are UtcDateTime{}.
TEST(BuildMetadata, WithoutRadialTimesTheVolumeHeaderTimeElseTheEpoch) {
    const UtcDateTime header = *UtcDateTime::from_unix(1'709'029'259, 293'000'000);
    const UtcDateTime radial_time = *UtcDateTime::from_unix(1'709'029'300);
    struct Case {
        std::optional<double> radial_seconds;
        std::optional<UtcDateTime> header_time;
        UtcDateTime want;
    } cases[] = {
        {std::nullopt, header, header},
        {std::nullopt, std::nullopt, UtcDateTime{}},
        {1'709'029'300.0, header, radial_time},
        {1'709'029'300.0, std::nullopt, radial_time},
    };
    for (const Case& c : cases) {
        DecodedVolume volume = volume_of(
            {sweep_of({radial(0.0f, std::nullopt, MomentKind::Reflectivity, c.radial_seconds.value_or(-1.0))})});
        volume.header_time = c.header_time;
        const VolumeMetadata metadata = build_metadata(volume, "<bytes>");
        EXPECT_EQ(metadata.time_coverage_start, c.want) << c.radial_seconds.value_or(-1.0);
        EXPECT_EQ(metadata.time_coverage_end, c.want) << c.radial_seconds.value_or(-1.0);
        // The header dates the volume, not its sweeps.
        EXPECT_EQ(metadata.nexrad_attrs->sweep_time_ranges[0].has_value(), c.radial_seconds.has_value());
    }
    // With no sweeps at all, the header time still dates the volume.
    DecodedVolume no_sweep = volume_of({});
    no_sweep.header_time = header;
    EXPECT_EQ(build_metadata(no_sweep, "<bytes>").time_coverage_start, header);
}

// An empty sweep list gives empty per-sweep lists and zero actual cuts, yet nexrad_attrs is still
// built.
TEST(BuildMetadata, VolumeWithoutSweeps) {
    const VolumeMetadata metadata = build_metadata(volume_of({}), "<bytes>");
    EXPECT_TRUE(metadata.sweep_group_names.empty());
    EXPECT_TRUE(metadata.sweep_fixed_angles.empty());
    EXPECT_EQ(metadata.nexrad_attrs->actual_elevation_cuts, 0u);
}

}  // namespace
}  // namespace vorlan::nexrad
