/*
 * Tests that building sweeps is charged to a GridBudget before the memory is allocated. A heap
 * meter checks that little of what building allocates goes uncharged. Exact leftover budgets show
 * which grid charge_sweep_grids refuses first. A sweep with no supported moment fails before any
 * charge.
 */
#include "backends/nexrad/sweep_charge.hpp"

#include <gtest/gtest.h>

#include <string>

#include "backends/nexrad/volume.hpp"
#include "radial_fixtures.hpp"
#include "testing/heap_meter.hpp"

namespace vorlan::nexrad {
namespace {

using testing::moment_8bit;
using testing::radial;
using testing::ring;
using testing::sweep_of;

// 300 half-degree radials of two Reflectivity gates, not closed.
DecodedSweep partial_sweep() { return ring(300, 0.0f, 0.5f, false, 1); }

// The vector holds count copies of the one sweep.
std::vector<DecodedSweep> copies(DecodedSweep sweep, std::size_t count) { return std::vector(count, sweep); }

// What building the sweeps takes is what was charged for them: each case
// makes one part of a sweep as large as it gets while the rest stays small.
TEST(ChargeSweepGrids, CoversWhatBuildingTheSweepsTakes) {
    // A single radial with 65535 gates, copied into every moment kind, makes the range axis and
    // the per-moment grids as wide as they can get.
    DecodedSweep wide = sweep_of({radial(0.0f, moment_8bit(std::vector<std::uint8_t>(65535, 70)))});
    for (MomentKind kind : ALL_MOMENT_KINDS) wide.radials[0].moments[index_of(kind)] = wide.radials[0].moments[0];
    struct Case {
        const char* what;
        std::vector<DecodedSweep> sweeps;
        IncompleteSweepPolicy policy;
    };
    // The cases cover 5000 one-radial sweeps for the fixed cost of each sweep, 100000 rays for the
    // coordinates, and 200 two-ray incomplete sweeps each padded to 720 bins.
    const Case cases[] = {
        {"what every sweep keeps whatever its size", copies(sweep_of({radial(0.0f)}), 5000),
         IncompleteSweepPolicy::Keep},
        {"the range axis", {wide}, IncompleteSweepPolicy::Keep},
        {"the rays' coordinates", {ring(100'000, 0.0f, 0.001f)}, IncompleteSweepPolicy::Keep},
        {"the padded coordinates", copies(ring(2, 0.0f, 0.5f, false, 1), 200), IncompleteSweepPolicy::Pad},
    };
    for (const Case& c : cases) {
        std::vector<SweepWork> work;
        for (std::size_t i = 0; i < c.sweeps.size(); ++i) work.emplace_back(i, &c.sweeps[i]);
        const auto call = vorlan::testing::measure_call([&] {
            GridBudget budget(RADAR_GRID_BOUND, 0);
            ASSERT_TRUE(build_sweeps_parallel(work, {}, c.policy, budget)) << c.what;
        });
        // Each case must allocate over 1 MiB in total. Less than 128 KiB of its peak may be left
        // uncharged.
        EXPECT_GT(call.peak_live, 1 << 20) << c.what;
        EXPECT_LT(call.peak_uncharged, 128 << 10) << c.what << ": " << vorlan::testing::describe(call);
    }
}

TEST(ChargeSweepGrids, RefusesTheGridOneWorkerWouldMakeFirst) {
    struct Case {
        const char* what;
        std::uint64_t left_cells;
        const char* grid;
    };
    // Grid 600 cells, range axis 4, coordinates 2400 (32 bytes a ray), padded
    // grid 1440, padded coordinates 2880 (16 bytes a bin).
    const Case cases[] = {
        {"the built grid", 599, "grid (300, 2)"},
        {"the range axis", 600 + 3, "range axis (16 bytes)"},
        {"the coordinates", 604 + 2399, "coordinates (9600 bytes)"},
        {"the padded grid", 3004 + 1439, "grid (720, 2)"},
        {"the padded coordinates", 3004 + 1440 + 2879, "coordinates (11520 bytes)"},
    };
    // Each case leaves one cell less than the charges up to and including the named one need. For
    // example, 604 + 2399 lets the grid (600) and the range axis (4) through but falls one short
    // of the 2400 coordinate cells.
    for (const Case& c : cases) {
        GridBudget budget(RADAR_GRID_BOUND, 0);
        // Charging base_cells minus left_cells leaves exactly left_cells in the budget.
        ASSERT_TRUE(budget.charge(RADAR_GRID_BOUND.base_cells - c.left_cells, 1));
        auto refused = charge_sweep_grids(partial_sweep(), 0, 720, budget);
        ASSERT_FALSE(refused) << c.what;
        EXPECT_TRUE(refused.error().text.starts_with(std::string(c.grid) + " would take this read past its bound"))
            << c.what << ": " << refused.error().text;
    }
}

TEST(ChargeSweepGrids, ASweepThatCannotBeBuiltFailsBeforeAnyCharge) {
    GridBudget spent(RADAR_GRID_BOUND, 0);
    // The budget is spent to its last cell. The error still names the missing moments, not the
    // bound, so the moment check runs before any charge.
    ASSERT_TRUE(spent.charge(RADAR_GRID_BOUND.base_cells, 1));
    auto bare = charge_sweep_grids(sweep_of({radial(0.0f, std::nullopt)}), 3, std::nullopt, spent);
    ASSERT_FALSE(bare);
    EXPECT_EQ(bare.error().display(), "Malformed record at offset 0: sweep 3 has no supported moments");
}

}  // namespace
}  // namespace vorlan::nexrad
