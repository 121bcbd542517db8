// The per-read grid budget: its bound, its refusal and concurrent charges.
#include "util/grid_budget.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

namespace vorlan {
namespace {

TEST(GridBudget, BoundIsTheFormatsBasePlusItsSlopePerInputByteUpToItsCeiling) {
    // Large enough that 1024 cells per byte passes 64 bits, where the CFRADIAL1 bound stops at the
    // 64-bit maximum.
    constexpr std::uint64_t huge_input = std::numeric_limits<std::uint64_t>::max() / 512;
    // Worked: 67,108,864 + 1024 × 18,432 = 85,983,232; for the radar bound, 67,108,864 + 1024 ×
    // 196,608 lands exactly on its ceiling of 268,435,456, and one byte less stays 1024 cells
    // under it.
    const struct {
        GridBound bound;
        std::uint64_t input_bytes;
        std::uint64_t limit_cells;
    } cases[] = {
        {CFRADIAL1_GRID_BOUND, 0, 67'108'864},
        {CFRADIAL1_GRID_BOUND, 18'432, 85'983'232},
        {CFRADIAL1_GRID_BOUND, huge_input, std::numeric_limits<std::uint64_t>::max()},
        {RADAR_GRID_BOUND, 0, 67'108'864},
        {RADAR_GRID_BOUND, 196'607, 268'434'432},
        {RADAR_GRID_BOUND, 196'608, 268'435'456},
        {RADAR_GRID_BOUND, 196'609, 268'435'456},
        {RADAR_GRID_BOUND, huge_input, 268'435'456},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridBudget(c.bound, c.input_bytes).limit_cells(), c.limit_cells) << c.input_bytes;
}

TEST(GridBudget, ARefusedChargeNamesTheFormatsBoundAndTakesNothing) {
    GridBudget budget(CFRADIAL1_GRID_BOUND, 18'432);
    ASSERT_TRUE(budget.charge(32'767, 2'000));
    // 32,767 × 2,000 = 65,534,000 cells are charged already, so 32,767 × 8,192 more is refused and
    // the total stays; the next lines fill the bound to the cell, then fail one cell past it.
    auto refused = budget.charge(32'767, 8'192);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(),
              "Data conversion error: grid (32767, 8192) would take this read past its bound of 85983232 cells "
              "(67108864 + 1024 x 18432 input bytes)");
    EXPECT_EQ(budget.charged_cells(), 65'534'000u);
    EXPECT_TRUE(budget.charge(0, 1'000'000'000));
    EXPECT_TRUE(budget.charge(1, 85'983'232 - 65'534'000));
    EXPECT_FALSE(budget.charge(1, 1));
    // A shape whose cell count overflows is refused, not wrapped.
    GridBudget huge(CFRADIAL1_GRID_BOUND, std::numeric_limits<std::uint64_t>::max());
    // 2^33 × 2^33 is 2^66 cells, more than 64 bits hold, so the charge fails even against a bound
    // at the 64-bit maximum.
    EXPECT_FALSE(huge.charge(std::uint64_t{1} << 33, std::uint64_t{1} << 33));
}

TEST(GridBudget, BytesAreChargedAsTheCellsTheyFill) {
    GridBudget budget(RADAR_GRID_BOUND, 100);
    // Bytes round up to whole cells, four bytes to a cell by these numbers: 9 bytes take 3 cells,
    // 4 take 1, and a single byte still takes 1, which the full budget refuses.
    ASSERT_TRUE(budget.charge_bytes(9, "decoded radials"));
    EXPECT_EQ(budget.charged_cells(), 3u);
    ASSERT_TRUE(budget.charge(1, budget.limit_cells() - 4));
    EXPECT_TRUE(budget.charge_bytes(4, "decoded radials"));
    auto refused = budget.charge_bytes(1, "decoded radials");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(),
              "Data conversion error: decoded radials (1 bytes) would take this read past its bound of 67211264 cells "
              "(67108864 + 1024 x 100 input bytes, at most 268435456)");
    EXPECT_EQ(budget.charged_cells(), budget.limit_cells());
}

TEST(GridBudget, ConcurrentChargesNeverPassTheBound) {
    GridBudget budget(CFRADIAL1_GRID_BOUND, 0);
    std::atomic<std::uint64_t> granted{0};
    std::vector<std::thread> threads;
    // Eight threads ask for 81,920,000 cells in all; exactly 65,536 charges of 1024 fit, so
    // granted and charged must both land on the bound, with none lost or let past it.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10'000; ++i)
                if (budget.charge(1, 1024)) granted.fetch_add(1024);
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(granted.load(), 67'108'864u);
    EXPECT_EQ(budget.charged_cells(), 67'108'864u);
}

}  // namespace
}  // namespace vorlan
