/*
 * Checks build_sweep, which turns a DecodedSweep's radials into a SweepData. All moments share one
 * range axis, and each radial's raw codes are decoded with that radial's own scale and offset. A
 * cell is NaN where its code is below the threshold or its radial has no gate there. Rays are
 * sorted by azimuth, and the metadata comes from the elevation cut when one is passed. With the
 * fixtures' default 8-bit encoding, raw 66 reads 0 and every 2 codes add 1, so raw 70 reads 2.0.
 * Errors are checked through their display text, which names the position argument.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "backends/nexrad/sweep.hpp"
#include "radial_fixtures.hpp"

namespace vorlan::nexrad {
namespace {

using testing::cut_at;
using testing::moment_8bit;
using testing::radial;
using testing::sweep_of;

// Builds at position 0 and turns an error into a test failure carrying its display text before
// unwrapping.
SweepData built(const DecodedSweep& sweep, const ElevationCut* cut = nullptr) {
    auto result = build_sweep(sweep, 0, cut);
    EXPECT_TRUE(result) << result.error().display();
    return std::move(result).value();
}

// The axis here has the reflectivity's 1832 gates from 2125 m in 250 m steps, so cell k sits at
// 2125 + 250k m. Velocity has only 1192 gates, so its cells from 1192 on are NaN. Raw 129 with
// offset 129 decodes to 0, and raw 100 reflectivity to (100 − 66) / 2 = 17.
TEST(BuildSweep, ModernGeometryGivesTheReferenceAxisAndANaNTail) {
    Radial r = radial(0.0f, moment_8bit(std::vector<std::uint8_t>(1832, 100)));
    r.moments[index_of(MomentKind::Velocity)] = moment_8bit(std::vector<std::uint8_t>(1192, 129), 2.125f, 0.25f, 2.0f, 129.0f);
    const SweepData sweep = built(sweep_of({r}));
    const std::vector<float>& range = sweep.coordinates.range;
    ASSERT_EQ(range.size(), 1832u);
    EXPECT_EQ(range[0], 2125.0f);
    EXPECT_EQ(range[1], 2375.0f);
    EXPECT_EQ(range[2], 2625.0f);
    const Grid<float>& velocity = sweep.moments.at("VRADH").data;
    ASSERT_EQ(velocity.columns(), 1832u);
    EXPECT_EQ(velocity.at_unchecked(0, 1191), 0.0f);
    EXPECT_TRUE(std::isnan(velocity.at_unchecked(0, 1192)));
    EXPECT_EQ(sweep.moments.at("DBZH").data.at_unchecked(0, 1831), 17.0f);
}

// The axis takes the velocity's earlier start (−375 m) and its 250 m steps, and each 1 km
// reflectivity gate fills every cell it covers.
TEST(BuildSweep, LegacyReflectivityLandsAtItsOwnRange) {
    // 1 km reflectivity from 0 m (raw 66 + 2k gives k dBZ at gate k), 250 m
    // velocity from -375 m.
    std::vector<std::uint8_t> reflectivity;
    // k % 90 keeps each code within a byte: the largest is 66 + 2·89 = 244.
    for (int k = 0; k < 460; ++k) reflectivity.push_back(static_cast<std::uint8_t>(66 + 2 * (k % 90)));
    Radial r = radial(0.0f, moment_8bit(reflectivity, 0.0f, 1.0f));
    r.moments[index_of(MomentKind::Velocity)] = moment_8bit(std::vector<std::uint8_t>(920, 131), -0.375f, 0.25f, 2.0f, 129.0f);
    const SweepData sweep = built(sweep_of({r}));
    const std::vector<float>& range = sweep.coordinates.range;
    ASSERT_EQ(range.size(), 1839u);
    EXPECT_EQ(range[0], -375.0f);
    const Grid<float>& dbzh = sweep.moments.at("DBZH").data;
    // The cell at 10 125 m lies in the 1 km gate centred at 10 km.
    const std::size_t cell = 42;
    ASSERT_EQ(range[cell], 10125.0f);
    EXPECT_EQ(dbzh.at_unchecked(0, cell), 10.0f);
    // Cells 0 to 3 sit at −375, −125, 125 and 375 m, all inside the gate centred at 0 km (−500 to
    // 500 m), so they read 0 dBZ; cell 4 at 625 m falls in gate 1.
    for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(dbzh.at_unchecked(0, c), 0.0f) << c;
    EXPECT_EQ(dbzh.at_unchecked(0, 4), 1.0f);
    const Grid<float>& vradh = sweep.moments.at("VRADH").data;
    EXPECT_EQ(vradh.at_unchecked(0, 919), 1.0f);
    EXPECT_TRUE(std::isnan(vradh.at_unchecked(0, 920)));
}

// Raw 0 and 1 carry no reflectivity value, while raw 2 gives (2 − 66) / 2 = −32 and raw 255 gives
// 94.5. CCORH uses the same scale and offset but also drops raw 2, so the threshold depends on the
// moment.
TEST(BuildSweep, RawCodesBelowTheThresholdCarryNoValue) {
    const std::vector<std::uint8_t> raw = {0, 1, 2, 66, 255};
    Radial r = radial(0.0f, moment_8bit(raw));
    r.moments[index_of(MomentKind::ClutterFilterPower)] = moment_8bit(raw, 2.125f, 0.25f, 2.0f, 66.0f);
    const SweepData sweep = built(sweep_of({r}));
    const Grid<float>& dbzh = sweep.moments.at("DBZH").data;
    const Grid<float>& ccorh = sweep.moments.at("CCORH").data;
    EXPECT_TRUE(std::isnan(dbzh.at_unchecked(0, 0)));
    EXPECT_TRUE(std::isnan(dbzh.at_unchecked(0, 1)));
    EXPECT_EQ(dbzh.at_unchecked(0, 2), -32.0f);
    EXPECT_EQ(dbzh.at_unchecked(0, 3), 0.0f);
    EXPECT_EQ(dbzh.at_unchecked(0, 4), 94.5f);
    EXPECT_TRUE(std::isnan(ccorh.at_unchecked(0, 2)));
    EXPECT_EQ(ccorh.at_unchecked(0, 3), 0.0f);
}

// The middle ray's scale 1 and offset 0 turn raw 70 into 70, while its neighbours give 2, so a
// radial's encoding does not leak into other rows.
TEST(BuildSweep, EachRadialUsesItsOwnScaleAndOffset) {
    const SweepData sweep = built(sweep_of({radial(0.0f, moment_8bit({70})),
                                           radial(1.0f, moment_8bit({70}, 2.125f, 0.25f, 1.0f, 0.0f)),
                                           radial(2.0f, moment_8bit({70}))}));
    const Grid<float>& grid = sweep.moments.at("DBZH").data;
    EXPECT_EQ(grid.at_unchecked(0, 0), 2.0f);
    EXPECT_EQ(grid.at_unchecked(1, 0), 70.0f);
    EXPECT_EQ(grid.at_unchecked(2, 0), 2.0f);
}

// Bytes 01 00 form the word 256 and 00 01 the word 1. With scale 32 and offset 128 the first gives
// (256 − 128) / 32 = 4.
TEST(BuildSweep, SixteenBitWordsAreBigEndian) {
    RadialMoment zdr = moment_8bit({}, 2.125f, 0.25f, 32.0f, 128.0f);
    zdr.data_word_size = 16;
    zdr.data = {std::byte{0x01}, std::byte{0x00}, std::byte{0x00}, std::byte{0x01}};
    zdr.gate_count = 2;
    const SweepData sweep = built(sweep_of({radial(0.0f, zdr, MomentKind::DifferentialReflectivity)}));
    const Grid<float>& grid = sweep.moments.at("ZDR").data;
    EXPECT_EQ(grid.at_unchecked(0, 0), (256.0f - 128.0f) / 32.0f);
    EXPECT_TRUE(std::isnan(grid.at_unchecked(0, 1)));  // raw 1
}

// Azimuths 350, 10, 180, 10, 5 sort to 5, 10, 10, 180, 350, and the two 10° rays keep file order
// (raw 72 then 76, so 3 then 5). The ray given −1.0 as its fourth argument sorts first and its
// time reads NaN.
TEST(BuildSweep, RaysInAzimuthOrderWithTiesInFileOrder) {
    const SweepData sweep = built(sweep_of({radial(350.0f, moment_8bit({70})), radial(10.0f, moment_8bit({72})),
                                           radial(180.0f, moment_8bit({74})), radial(10.0f, moment_8bit({76})),
                                           radial(5.0f, moment_8bit({78}), MomentKind::Reflectivity, -1.0)}));
    EXPECT_EQ(sweep.coordinates.azimuth, (std::vector<float>{5.0f, 10.0f, 10.0f, 180.0f, 350.0f}));
    const Grid<float>& grid = sweep.moments.at("DBZH").data;
    const float expected[] = {6.0f, 3.0f, 5.0f, 4.0f, 2.0f};
    for (std::size_t r = 0; r < 5; ++r) EXPECT_EQ(grid.at_unchecked(r, 0), expected[r]) << r;
    EXPECT_TRUE(std::isnan(sweep.coordinates.time[0]));
    EXPECT_EQ(sweep.coordinates.time[1], 1'000'000.0);
    EXPECT_EQ(sweep.coordinates.elevation.size(), 5u);
}

// The first radial with the moment has 2 gates, so the grid stays 2 columns wide and the second
// radial's third gate is cut off.
TEST(BuildSweep, RowsHoldAtMostTheFirstCarryingRadialsGateCount) {
    const SweepData sweep = built(sweep_of({radial(0.0f, moment_8bit({70, 70})), radial(1.0f, moment_8bit({72, 72, 72}))}));
    EXPECT_EQ(sweep.coordinates.range.size(), 2u);
    const Grid<float>& grid = sweep.moments.at("DBZH").data;
    EXPECT_EQ(grid.columns(), 2u);
    EXPECT_EQ(grid.at_unchecked(1, 1), 3.0f);
}

// Only the first radial carries velocity, yet VRADH still gets a row for the second one, filled
// with NaN.
TEST(BuildSweep, ARadialWithoutTheMomentLeavesItsRowNaN) {
    Radial both = radial(0.0f, moment_8bit({70}));
    both.moments[index_of(MomentKind::Velocity)] = moment_8bit({140});
    const SweepData sweep = built(sweep_of({both, radial(1.0f, moment_8bit({72}))}));
    EXPECT_EQ(sweep.moments.size(), 2u);
    EXPECT_TRUE(std::isnan(sweep.moments.at("VRADH").data.at_unchecked(1, 0)));
    EXPECT_EQ(sweep.moments.at("DBZH").data.at_unchecked(1, 0), 3.0f);
}

// With a cut, the fixed angle comes from its angle code and waveform code 2 is named
// contiguous_doppler. sweep_number is the 7 given to sweep_of, not position 0. Without a cut the
// fixed angle is the median elevation: the sorted list 0.4, 0.45, 0.5, 0.6 has two middle values,
// so their mean, 0.475, is used.
TEST(BuildSweep, FixedAngleAndAttributesFromTheCutElseTheMedianElevation) {
    const DecodedSweep decoded = sweep_of({radial(0.0f, moment_8bit({70}), MomentKind::Reflectivity, 1.0, 0.5f),
                                           radial(1.0f, moment_8bit({70}), MomentKind::Reflectivity, 1.0, 0.4f),
                                           radial(2.0f, moment_8bit({70}), MomentKind::Reflectivity, 1.0, 0.6f),
                                           radial(3.0f, moment_8bit({70}), MomentKind::Reflectivity, 1.0, 0.45f)},
                                          false, 7);
    ElevationCut cut = cut_at(0x0407);
    cut.waveform_type = 2;
    const SweepData with_cut = built(decoded, &cut);
    EXPECT_EQ(with_cut.metadata.fixed_angle, 5.625);
    ASSERT_TRUE(with_cut.metadata.nexrad_attrs);
    EXPECT_EQ(with_cut.metadata.nexrad_attrs->waveform_type, "contiguous_doppler");
    EXPECT_EQ(with_cut.metadata.sweep_number, 7u);
    EXPECT_FALSE(with_cut.metadata.is_complete);
    EXPECT_EQ(with_cut.metadata.sweep_mode, SweepMode::AzimuthSurveillance);
    EXPECT_FALSE(with_cut.metadata.prt_mode);
    EXPECT_FALSE(with_cut.metadata.follow_mode);

    const SweepData without_cut = built(decoded);
    EXPECT_EQ(without_cut.metadata.fixed_angle, static_cast<double>((0.45f + 0.5f) * 0.5f));
    EXPECT_FALSE(without_cut.metadata.nexrad_attrs);
}

// The grid holds decoded floats, so the record declares NaN fill, scale 1 and offset 0 and has no
// raw levels or level encoding.
TEST(BuildSweep, MomentRecordsCarryTheTableMetadata) {
    const SweepData sweep = built(sweep_of({radial(0.0f, moment_8bit({70}), MomentKind::SpectrumWidth)}));
    const MomentData& moment = sweep.moments.at("WRADH");
    EXPECT_EQ(moment.name, "WRADH");
    EXPECT_EQ(moment.units, "meters per seconds");
    EXPECT_EQ(moment.standard_name, "radar_doppler_spectrum_width_h");
    EXPECT_EQ(moment.long_name, "Doppler spectrum width H");
    EXPECT_TRUE(std::isnan(*moment.fill_value));
    EXPECT_EQ(moment.scale_factor, 1.0f);
    EXPECT_EQ(moment.add_offset, 0.0f);
    EXPECT_FALSE(moment.raw_levels);
    EXPECT_FALSE(moment.level_encoding);
}

// The sweep number in each message is the position argument, 4 or 3. A radial whose only moment is
// nullopt counts as having no supported moment.
TEST(BuildSweep, RefusesSweepsWithoutRadialsOrMoments) {
    auto empty = build_sweep(sweep_of({}), 4, nullptr);
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().display(), "Malformed record at offset 0: sweep 4 has no radials");
    auto bare = build_sweep(sweep_of({radial(0.0f, std::nullopt)}), 3, nullptr);
    ASSERT_FALSE(bare);
    EXPECT_EQ(bare.error().display(), "Malformed record at offset 0: sweep 3 has no supported moments");
}

}  // namespace
}  // namespace vorlan::nexrad
