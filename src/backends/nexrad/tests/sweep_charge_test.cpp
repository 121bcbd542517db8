#include "backends/nexrad/sweep_charge.hpp"

#include <gtest/gtest.h>

#include <string>

#include "radial_fixtures.hpp"

namespace vorlan::nexrad {
namespace {

using testing::radial;
using testing::ring;
using testing::sweep_of;

// 300 half-degree radials of two Reflectivity gates, not closed.
DecodedSweep partial_sweep() { return ring(300, 0.0f, 0.5f, false, 1); }

TEST(ChargeSweepGrids, ChargesEachMomentGridThenEachPaddedOne) {
    DecodedSweep sweep = partial_sweep();
    sweep.radials[0].moments[index_of(MomentKind::Velocity)] = testing::moment_8bit({1, 2});
    GridBudget budget(RADAR_GRID_BOUND, 0);
    const std::uint64_t kept = (built_sweep_bytes(2) + 3) / 4;
    ASSERT_TRUE(charge_sweep_grids(sweep, 0, std::nullopt, budget));
    EXPECT_EQ(budget.charged_cells(), 2u * 300 * 2 + kept);
    // Each padded bin's coordinates take 16 bytes.
    ASSERT_TRUE(charge_sweep_grids(sweep, 0, 720, budget));
    EXPECT_EQ(budget.charged_cells(), 2u * 300 * 2 + kept + 2u * (300 + 720) * 2 + 720 * 4 + kept);
}

TEST(ChargeSweepGrids, RefusesTheGridOneWorkerWouldMakeFirst) {
    struct Case {
        const char* what;
        std::uint64_t left_cells;
        const char* grid;
    };
    const Case cases[] = {
        {"the built grid", 599, "grid (300, 2)"},
        {"the padded grid", 600 + 1439, "grid (720, 2)"},
        {"the padded coordinates", 600 + 1440 + 2879, "coordinates (11520 bytes)"},
    };
    for (const Case& c : cases) {
        GridBudget budget(RADAR_GRID_BOUND, 0);
        ASSERT_TRUE(budget.charge(RADAR_GRID_BOUND.base_cells - c.left_cells, 1));
        auto refused = charge_sweep_grids(partial_sweep(), 0, 720, budget);
        ASSERT_FALSE(refused) << c.what;
        EXPECT_TRUE(refused.error().text.starts_with(std::string(c.grid) + " would take this read past its bound"))
            << c.what << ": " << refused.error().text;
    }
}

TEST(ChargeSweepGrids, ASweepThatCannotBeBuiltFailsBeforeAnyCharge) {
    GridBudget spent(RADAR_GRID_BOUND, 0);
    ASSERT_TRUE(spent.charge(RADAR_GRID_BOUND.base_cells, 1));
    auto bare = charge_sweep_grids(sweep_of({radial(0.0f, std::nullopt)}), 3, std::nullopt, spent);
    ASSERT_FALSE(bare);
    EXPECT_EQ(bare.error().display(), "Malformed record at offset 0: sweep 3 has no supported moments");
}

}  // namespace
}  // namespace vorlan::nexrad
