// A sweep's coordinates, grids and what it keeps whatever its size are
// charged before it is built: a header can ask for far more grid than any
// file holds, and many small sweeps must cost what they hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "backends/sigmet/sigmet_file.hpp"
#include "backends/sigmet/sweep.hpp"
#include "backends/sigmet/volume.hpp"
#include "testing/heap_meter_gtest.hpp"

namespace vorlan::sigmet {
namespace {

using vorlan::testing::measure_call;

// Codes of 8-bit data types of as many moments.
const std::vector<std::uint8_t> SEVERAL_MOMENTS = {1, 2, 3, 4, 5, 14};
// DB_DBTE8 and DB_DBZE8: their moments' texts are held in place, so that
// what the sweep and its moments keep besides them is what the charge covers.
const std::vector<std::uint8_t> TEXTLESS_MOMENTS = {71, 73};

TEST(SigmetSweepBound, HeaderSizedGridBeyondTheCapIsRefusedBeforeAnyCellIsTaken) {
    const std::vector<float> ranges(65535, 0.0f);
    const std::vector<std::uint8_t> codes = {9};
    std::string refusal;
    const auto call = measure_call([&] {
        GridBudget budget(RADAR_GRID_BOUND, 0);
        RawSweep sweep(budget);
        sweep.slot_count = 32767;
        auto built = build_sigmet_sweep(sweep, 3, RaySource{}, ranges, 4, codes, budget);
        refusal = built ? "built" : built.error().display();
    });
    EXPECT_EQ(refusal, "Data conversion error: sweep 3 grid (32767, 65535) exceeds 268435456 cells");
    EXPECT_LT(call.peak_live, std::int64_t{1} << 20);
}

// The coordinates of every slot, the empty ones too, are charged first, then
// each grid, then what the sweep keeps whatever its size: a budget too small
// for the sweep refuses it at the first of them it cannot take.
TEST(SigmetSweepBound, ABudgetTooSmallForTheSweepRefusesItBeforeTheBuild) {
    const std::vector<float> ranges(5, 0.0f);
    const auto build_under = [&](std::uint64_t cells) {
        GridBudget budget(GridBound{cells, 0, cells}, 0);
        RawSweep sweep(budget);
        sweep.slot_count = 4;
        auto built = build_sigmet_sweep(sweep, 0, RaySource{}, ranges, 4, SEVERAL_MOMENTS, budget);
        return std::pair{std::move(built), budget.charged_cells()};
    };
    const auto [whole, sweep_cells] = build_under(RADAR_GRID_BOUND.base_cells);
    ASSERT_TRUE(whole) << whole.error().display();
    EXPECT_EQ(whole->coordinates.azimuth.size(), 4u);
    EXPECT_EQ(whole->moments.size(), SEVERAL_MOMENTS.size());

    std::vector<std::string> refused_at;
    for (std::uint64_t cells = 0; cells < sweep_cells; ++cells) {
        const auto [built, charged] = build_under(cells);
        ASSERT_FALSE(built) << cells;
        EXPECT_LE(charged, cells);
        const std::string text = built.error().display();
        const std::string charge = text.substr(0, text.find(" would take this read past its bound of "));
        if (refused_at.empty() || refused_at.back() != charge) refused_at.push_back(charge);
    }
    const std::string prefix = "Data conversion error: ";
    ASSERT_EQ(refused_at.size(), 3u);
    EXPECT_TRUE(refused_at[0].starts_with(prefix + "coordinates (")) << refused_at[0];
    EXPECT_EQ(refused_at[1], prefix + "grid (4, 5)");
    EXPECT_TRUE(refused_at[2].starts_with(prefix + "built sweep (")) << refused_at[2];
}

// What each built sweep and moment keeps beside its grid is charged, the
// moments' texts too: a volume of many one-slot sweeps of one gate costs
// what it holds, however many.
TEST(SigmetSweepBound, WhatManySmallSweepsKeepIsCharged) {
    const auto build_volume = [&](std::size_t sweeps, const std::vector<std::uint8_t>& codes) {
        return measure_call([&] {
            GridBudget budget(RADAR_GRID_BOUND, 0);
            SigmetFile file(charged_vector<RawSweep>(budget, "walked sweeps"));
            file.ranges = {1000.0f};
            for (std::size_t i = 0; i < sweeps; ++i) {
                RawSweep& sweep = file.sweeps.emplace_back(budget);
                sweep.slot_count = 1;
                for (std::uint8_t code : codes) sweep.data_types.emplace_back(code, budget).delivered = true;
            }
            auto volume = build_sigmet_volume(std::move(file), "", budget);
            ASSERT_TRUE(volume) << volume.error().display();
            EXPECT_EQ(volume->sweeps.size(), sweeps);
        });
    };
    for (const auto& [codes, what] : {std::pair{TEXTLESS_MOMENTS, "sweeps of moments without long texts"},
                                      std::pair{SEVERAL_MOMENTS, "sweeps of moments with long texts"}})
        vorlan::testing::expect_charge_follows_count(build_volume(500, codes), build_volume(6000, codes), what);
}

}  // namespace
}  // namespace vorlan::sigmet
