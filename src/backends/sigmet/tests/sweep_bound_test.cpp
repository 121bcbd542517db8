// A header can ask for far more grid than any file holds: the sweep is refused
// before a single cell is allocated.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "backends/common/built_sweep_bytes.hpp"
#include "backends/sigmet/sweep.hpp"

namespace vorlan::sigmet {
namespace {

TEST(SigmetSweepBound, HeaderSizedGridBeyondTheCapIsRefused) {
    RawSweep sweep;
    sweep.slot_count = 32767;
    sweep.index = 3;
    const std::vector<float> ranges(65535, 0.0f);
    const std::vector<std::uint8_t> codes = {9};
    GridBudget budget(RADAR_GRID_BOUND, 0);
    auto built = build_sigmet_sweep(sweep, 3, RaySource{}, ranges, 4, codes, budget);
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().display(),
              "Data conversion error: sweep 3 grid (32767, 65535) exceeds 268435456 cells");
}

// The coordinates of every slot, the empty ones too, are charged before the
// grids: 4 slots of 24 bytes and 5 gates of 4 bytes take 29 cells, the grid 20;
// then what the sweep keeps whatever its size.
TEST(SigmetSweepBound, CoordinatesAndGridsPastTheReadsBudgetAreRefused) {
    struct Case {
        std::uint64_t cells_left;
        std::string refused;  // empty: built
    };
    const std::uint64_t kept_bytes =
        backends::common::BUILT_SWEEP_BYTES + sizeof(SigmetSweepAttrs) + backends::common::BUILT_MOMENT_BYTES;
    const std::uint64_t all = 49 + (kept_bytes + 3) / 4;
    const std::string kept = "built sweep (" + std::to_string(kept_bytes) + " bytes)";
    for (const Case& c : {Case{28, "coordinates (116 bytes)"}, Case{48, "grid (4, 5)"}, Case{all - 1, kept},
                          Case{all, ""}}) {
        RawSweep sweep;
        sweep.slot_count = 4;
        const std::vector<float> ranges(5, 0.0f);
        const std::vector<std::uint8_t> codes = {9};
        GridBudget budget(RADAR_GRID_BOUND, 0);
        ASSERT_TRUE(budget.charge(RADAR_GRID_BOUND.base_cells - c.cells_left, 1));
        auto built = build_sigmet_sweep(sweep, 0, RaySource{}, ranges, 4, codes, budget);
        if (c.refused.empty()) {
            ASSERT_TRUE(built) << built.error().display();
            EXPECT_EQ(built->coordinates.azimuth.size(), 4u);
            EXPECT_EQ(budget.charged_cells(), RADAR_GRID_BOUND.base_cells);
            continue;
        }
        ASSERT_FALSE(built) << c.cells_left;
        EXPECT_EQ(built.error().display(), "Data conversion error: " + c.refused +
                                               " would take this read past its bound of 67108864 cells "
                                               "(67108864 + 1024 x 0 input bytes, at most 268435456)");
    }
}

}  // namespace
}  // namespace vorlan::sigmet
