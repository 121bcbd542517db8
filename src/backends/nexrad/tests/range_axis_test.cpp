/*
 * Tests build_range_axis, which merges the gate geometry of several moments into one range axis in
 * metres. For each moment it also builds a table from axis cell to that moment's gate index, with
 * NO_GATE where the moment has no gate. The cases cover shared geometry, coarser gates, later
 * starts, geometry that cannot be bounded, and moments without gates.
 */
#include <gtest/gtest.h>

#include "backends/nexrad/range_axis.hpp"

namespace vorlan::nexrad {
namespace {

PresentMoment present(MomentKind kind, float first_km, float interval_km, std::uint16_t gates) {
    // First gate and spacing are given in km and widened from float to double.
    return {kind, static_cast<double>(first_km), static_cast<double>(interval_km), gates};
}

TEST(RangeAxis, SharedGeometryPlacesGatesByIndex) {
    const PresentMoment moments[] = {present(MomentKind::Reflectivity, 2.125f, 0.25f, 1832),
                                     present(MomentKind::Velocity, 2.125f, 0.25f, 1192)};
    const RangeAxis axis = build_range_axis(moments);
    // With matching geometry the axis is as long as the moment with the most gates, here
    // reflectivity's 1832.
    ASSERT_EQ(axis.range_m.size(), 1832u);
    EXPECT_EQ(axis.range_m[0], 2125.0f);
    EXPECT_EQ(axis.range_m[1], 2375.0f);
    // Cell i lies at first gate + i * spacing, in metres.
    EXPECT_EQ(axis.range_m[1831], 1831.0f * 250.0f + 2125.0f);
    EXPECT_EQ(axis.gate_of_cell[0][1831], 1831);
    EXPECT_EQ(axis.gate_of_cell[1][1191], 1191);
    // Velocity has 1192 gates, so cell 1192 and beyond have no velocity gate.
    EXPECT_EQ(axis.gate_of_cell[1][1192], NO_GATE);
}

// Legacy radials: 1 km reflectivity from 0 m, 250 m Doppler gates from -375 m.
TEST(RangeAxis, CoarserGatesFillTheCellsTheyCover) {
    // The axis takes the finer 250 m spacing and the earlier -375 m start.
    const PresentMoment moments[] = {present(MomentKind::Reflectivity, 0.0f, 1.0f, 460),
                                     present(MomentKind::Velocity, -0.375f, 0.25f, 920)};
    const RangeAxis axis = build_range_axis(moments);
    ASSERT_EQ(axis.range_m.size(), 1839u);  // -375 m to 459 125 m, the cell nearest the last 1 km gate
    EXPECT_EQ(axis.range_m[0], -375.0f);
    EXPECT_EQ(axis.range_m[4], 625.0f);
    const auto& reflectivity = axis.gate_of_cell[0];
    // Cells 0 to 3 (-375 to 375 m) lie within half a kilometre of gate 0 at 0 m. Cells 4 to 7 (625
    // to 1375 m) lie within half a kilometre of gate 1 at 1000 m.
    for (std::size_t cell = 0; cell < 4; ++cell) EXPECT_EQ(reflectivity[cell], 0) << cell;
    for (std::size_t cell = 4; cell < 8; ++cell) EXPECT_EQ(reflectivity[cell], 1) << cell;
    // Cell 1838 at -375 + 1838 * 250 = 459125 m maps to the last reflectivity gate, 459, at 459
    // km.
    EXPECT_EQ(reflectivity[1838], 459);
    const auto& velocity = axis.gate_of_cell[1];
    EXPECT_EQ(velocity[0], 0);
    EXPECT_EQ(velocity[919], 919);
    EXPECT_EQ(velocity[920], NO_GATE);
}

TEST(RangeAxis, GatesStartingFartherOutLeaveNearCellsEmpty) {
    // Reflectivity covers 2000 to 2750 m and phase covers 2500 to 3250 m. The axis spans both in
    // six cells, and phase gate 0 sits at cell 2.
    const PresentMoment moments[] = {present(MomentKind::Reflectivity, 2.0f, 0.25f, 4),
                                     present(MomentKind::DifferentialPhase, 2.5f, 0.25f, 4)};
    const RangeAxis axis = build_range_axis(moments);
    EXPECT_EQ(axis.range_m, (std::vector<float>{2000, 2250, 2500, 2750, 3000, 3250}));
    EXPECT_EQ(axis.gate_of_cell[0], (std::vector<std::int32_t>{0, 1, 2, 3, NO_GATE, NO_GATE}));
    EXPECT_EQ(axis.gate_of_cell[1], (std::vector<std::int32_t>{NO_GATE, NO_GATE, 0, 1, 2, 3}));
}

// Zero spacing, or a start 20000 km out (80000 cells at 250 m), makes the axis fall back to gate
// index. Every moment then maps cell i to gate i. Both moments have 1000 gates, and range_m comes
// from the later kind, phase.
TEST(RangeAxis, UnboundedGeometryFallsBackToGateIndexWithTheLatestKindOnATie) {
    struct Case {
        const char* what;
        PresentMoment phase;
    };
    const Case cases[] = {
        {"zero spacing", present(MomentKind::DifferentialPhase, 3.0f, 0.0f, 1000)},
        {"axis beyond 65535 cells", present(MomentKind::DifferentialPhase, 20000.0f, 0.25f, 1000)},
    };
    for (const Case& c : cases) {
        const PresentMoment moments[] = {present(MomentKind::Reflectivity, 2.0f, 0.25f, 1000), c.phase};
        const RangeAxis axis = build_range_axis(moments);
        ASSERT_EQ(axis.range_m.size(), 1000u) << c.what;
        // The expected value is built with float arithmetic so it compares exactly with the axis.
        const float first_m = static_cast<float>(c.phase.first_gate_km) * 1000.0f;
        EXPECT_EQ(axis.range_m[0], first_m) << c.what;
        EXPECT_EQ(axis.gate_of_cell[0][999], 999) << c.what;
        EXPECT_EQ(axis.gate_of_cell[1][999], 999) << c.what;
    }
}

TEST(RangeAxis, MomentsWithoutGatesTakeNoPartInTheGeometry) {
    // A velocity with zero gates and zero spacing does not trigger the fallback. The axis comes
    // from reflectivity alone, and velocity maps every cell to NO_GATE.
    const PresentMoment moments[] = {present(MomentKind::Reflectivity, 2.125f, 0.25f, 3),
                                     present(MomentKind::Velocity, 0.0f, 0.0f, 0)};
    const RangeAxis axis = build_range_axis(moments);
    EXPECT_EQ(axis.range_m, (std::vector<float>{2125, 2375, 2625}));
    EXPECT_EQ(axis.gate_of_cell[1], (std::vector<std::int32_t>{NO_GATE, NO_GATE, NO_GATE}));
}

}  // namespace
}  // namespace vorlan::nexrad
