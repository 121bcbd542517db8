/*
 * Runs the ray-order helpers on a small Ray struct: sort_ray_indices gives a stable ascending
 * permutation with NaN keys last, gather_ray_coordinates copies azimuth, elevation and time in
 * that order, and fill_moment_grid builds one row per ordered ray. The grid tests cover rays
 * shorter than, longer than and missing from the grid, and values that are not floats.
 */
#include "backends/common/ray_order.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <span>
#include <vector>

namespace vorlan::backends::common {
namespace {

const float kNaN = std::nanf("");

// Only `values` feeds the grid; the other fields feed the coordinates.
struct Ray {
    float azimuth;
    float elevation = 0.5f;
    double time = 0.0;
    std::vector<float> values;
};

// The keys themselves act as rays, each its own key.
std::vector<std::size_t> order_of(std::vector<float> keys) {
    return sort_ray_indices(keys, [](float key) { return key; });
}

TEST(SortRayIndices, AscendingStableWithNaNLast) {
    using Order = std::vector<std::size_t>;
    // Zero at index 3 comes first, the two fives keep recording order (1 then 2), and 10 is last.
    EXPECT_EQ(order_of({10, 5, 5, 0}), (Order{3, 1, 2, 0}));
    // NaN at indices 0 and 2 go after the numbers, still in recording order.
    EXPECT_EQ(order_of({kNaN, 3, kNaN, 1}), (Order{3, 1, 0, 2}));
    // +0 and -0 compare equal, so the recording order stands either way round.
    EXPECT_EQ(order_of({0.0f, -0.0f}), (Order{0, 1}));
    EXPECT_EQ(order_of({-0.0f, 0.0f}), (Order{0, 1}));
    EXPECT_EQ(order_of({kNaN, kNaN, kNaN}), (Order{0, 1, 2}));
    // No wrap-around: -1 sorts before 0 and both 359.5 rays, the NaN at index 2 goes last.
    EXPECT_EQ(order_of({359.5f, -1.0f, kNaN, 0.0f, 359.5f}), (Order{1, 3, 0, 4, 2}));
    EXPECT_EQ(order_of({}), Order{});
}

// A single ray is returned as {0} without calling the key, so even a NaN azimuth is never read.
TEST(SortRayIndices, SingleRayReadsNoKey) {
    int calls = 0;
    const std::vector<Ray> rays{{kNaN, 0.5f, 0.0, {}}};
    const auto order = sort_ray_indices(rays, [&](const Ray& ray) {
        ++calls;
        return ray.azimuth;
    });
    EXPECT_EQ(order, std::vector<std::size_t>{0});
    EXPECT_EQ(calls, 0);
}

TEST(GatherRayCoordinates, FollowsTheOrder) {
    // The third ray's NaN azimuth and time are copied through as they are.
    const std::vector<Ray> rays{{20.0f, 0.5f, 100.0, {}}, {10.0f, 1.5f, 101.0, {}}, {kNaN, 2.5f, std::nan(""), {}}};
    const std::vector<std::size_t> order{1, 0, 2};
    const Coordinates c = gather_ray_coordinates(
        order, rays, [](const Ray& r) { return r.azimuth; }, [](const Ray& r) { return r.elevation; },
        [](const Ray& r) { return r.time; });
    EXPECT_EQ(c.azimuth[0], 10.0f);
    EXPECT_EQ(c.azimuth[1], 20.0f);
    EXPECT_TRUE(std::isnan(c.azimuth[2]));
    EXPECT_EQ(c.elevation, (std::vector<float>{1.5f, 0.5f, 2.5f}));
    EXPECT_EQ(c.time[0], 101.0);
    EXPECT_TRUE(std::isnan(c.time[2]));
    EXPECT_TRUE(c.range.empty());
}

// With 1832 gates and order {3, 2, 1, 0}: row 0 holds 3, NaN, 4 then NaN; row 1 is all NaN because
// ray 2 has no moment; row 2 is cut at 1832 of ray 1's 2000 values; row 3 holds 1200 ones then
// NaN.
TEST(FillMomentGrid, RowsFromSortedRaysPaddedWithNaN) {
    std::vector<Ray> rays(4);
    rays[0].values.assign(1200, 1.0f);  // shorter than the grid
    rays[1].values.assign(2000, 2.0f);  // longer than the grid
    // rays[2] does not carry the moment
    rays[3].values = {3.0f, kNaN, 4.0f};
    const std::vector<std::size_t> order{3, 2, 1, 0};
    const Grid<float> grid = fill_moment_grid(order, 1832, [&](std::size_t index) -> std::optional<std::span<const float>> {
        if (index == 2) return std::nullopt;
        return std::span<const float>(rays[index].values);
    });
    ASSERT_EQ(grid.rows(), 4u);
    ASSERT_EQ(grid.columns(), 1832u);
    // True when every cell from `column` to the end of the row is NaN.
    const auto nan_from = [&](std::size_t row, std::size_t column) {
        for (std::size_t c = column; c < grid.columns(); ++c)
            if (!std::isnan(grid.at_unchecked(row, c))) return false;
        return true;
    };
    EXPECT_EQ(grid.at_unchecked(0, 0), 3.0f);
    // A NaN inside the ray's values is written as a value, not taken as the end of the row.
    EXPECT_TRUE(std::isnan(grid.at_unchecked(0, 1)));
    EXPECT_EQ(grid.at_unchecked(0, 2), 4.0f);
    EXPECT_TRUE(nan_from(0, 3));
    EXPECT_TRUE(nan_from(1, 0));
    EXPECT_EQ(grid.at_unchecked(2, 1831), 2.0f);
    EXPECT_EQ(grid.at_unchecked(3, 1199), 1.0f);
    EXPECT_TRUE(nan_from(3, 1200));
}

// A range of raw words, not floats (standard range views are out of reach:
// clang 14 cannot instantiate those of libstdc++ 12).
TEST(FillMomentGrid, ConvertsOtherElementTypes) {
    const std::vector<std::vector<std::uint8_t>> raw{{2, 4, 6}};
    const std::vector<std::size_t> order{0};
    // The uint8 values are cast to float and the two gates cut off the third value.
    const Grid<float> grid = fill_moment_grid(order, 2, [&](std::size_t index) {
        return std::optional(std::span<const std::uint8_t>(raw[index]));
    });
    EXPECT_EQ(grid.at_unchecked(0, 0), 2.0f);
    EXPECT_EQ(grid.at_unchecked(0, 1), 4.0f);
}

}  // namespace
}  // namespace vorlan::backends::common
