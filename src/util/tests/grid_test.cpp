/*
 * Checks that Grid buffers of empty, small and multi-huge-page sizes keep their cells through copy
 * and move, start 16-byte aligned, pass from release to free_buffer, and that uninitialized keeps
 * the requested shape.
 */
#include "util/grid.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace vorlan {
namespace {

// Small grids come from malloc, large ones from their own mapping; either
// must survive copies, moves and a hand-off through release / free_buffer.
TEST(Grid, BuffersOfEverySizeAreCopiedMovedAndFreed) {
    // Rows of 1000 floats for three huge pages, plus seven more rows, so the grid passes three
    // huge pages by a little.
    const std::size_t huge_rows = grid_buffer::HUGE_PAGE_BYTES / sizeof(float) / 1000 * 3 + 7;
    for (const auto& [rows, columns] : {std::pair<std::size_t, std::size_t>{0, 0}, {3, 5}, {huge_rows, 1000}}) {
        Grid<float> grid(rows, columns, 1.5f);
        if (grid.size() != 0) {
            grid.at_unchecked(rows - 1, columns - 1) = 7.0f;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(grid.data()) % 16, 0u);
        }
        Grid<float> copy = grid;
        Grid<float> moved = std::move(grid);
        ASSERT_EQ(copy.size(), rows * columns);
        // The last cell was set to 7 before the copy, so only the cells before it still hold the
        // fill.
        for (std::size_t i = 0; i + 1 < copy.size(); ++i) ASSERT_EQ(copy.data()[i], 1.5f);
        if (copy.size() != 0) {
            EXPECT_EQ(moved.at_unchecked(rows - 1, columns - 1), 7.0f);
        }
        float* released = moved.release();
        ASSERT_NE(released, nullptr);
        Grid<float>::free_buffer(released);

        auto blank = Grid<float>::uninitialized(rows, columns);
        EXPECT_EQ(blank.rows(), rows);
        EXPECT_EQ(blank.columns(), columns);
    }
    Grid<float>::free_buffer(nullptr);
}

}  // namespace
}  // namespace vorlan
