// A header can ask for far more grid than any file holds: the sweep is refused
// before a single cell is allocated.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "backends/sigmet/sweep.hpp"

namespace vorlan::sigmet {
namespace {

TEST(SigmetSweepBound, HeaderSizedGridBeyondTheCapIsRefused) {
    RawSweep sweep;
    sweep.rays.resize(32767);
    sweep.index = 3;
    const std::vector<float> ranges(65535, 0.0f);
    const std::vector<std::uint8_t> codes = {9};
    GridBudget budget(RADAR_GRID_BOUND, 0);
    auto built = build_sigmet_sweep(sweep, 3, RaySource{}, ranges, 4, codes, budget);
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().display(),
              "Data conversion error: sweep 3 grid (32767, 65535) exceeds 268435456 cells");
}

TEST(SigmetSweepBound, GridsPastTheReadsBudgetAreRefused) {
    RawSweep sweep;
    sweep.rays.resize(4);
    const std::vector<float> ranges(5, 0.0f);
    const std::vector<std::uint8_t> codes = {9};
    GridBudget budget(RADAR_GRID_BOUND, 0);
    ASSERT_TRUE(budget.charge(RADAR_GRID_BOUND.base_cells - 19, 1));
    auto built = build_sigmet_sweep(sweep, 0, RaySource{}, ranges, 4, codes, budget);
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().display(),
              "Data conversion error: grid (4, 5) would take this read past its bound of 67108864 cells "
              "(67108864 + 1024 x 0 input bytes, at most 268435456)");
}

}  // namespace
}  // namespace vorlan::sigmet
