// Putting a sweep's rays in angle order without moving the ray records:
// everything goes through a permutation of ray indices.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <ranges>
#include <span>
#include <vector>

#include "../../records.hpp"
#include "../../util/grid.hpp"

namespace vorlan::backends::common {

// The indices 0..n-1 of `rays` ordered by key(ray) (a float angle),
// ascending, stable: ties (+0 and -0 included) keep recording order, and
// rays whose key is NaN come last in recording order. With n < 2 no key is
// read. O(n log n); allocates the index list.
template <class Rays, class Key>
std::vector<std::size_t> sort_ray_indices(const Rays& rays, Key&& key) {
    std::vector<std::size_t> order(std::size(rays));
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (order.size() < 2) return order;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const float ka = key(rays[a]);
        const float kb = key(rays[b]);
        return !std::isnan(ka) && (std::isnan(kb) || ka < kb);
    });
    return order;
}

// Azimuth, elevation and time of each ray in `order`, entry k from
// rays[order[k]]. The range vector is left empty: each backend builds its own.
template <class Rays, class Azimuth, class Elevation, class Time>
Coordinates gather_ray_coordinates(std::span<const std::size_t> order, const Rays& rays, Azimuth&& azimuth_of,
                                   Elevation&& elevation_of, Time&& time_of) {
    Coordinates coordinates;
    coordinates.azimuth.reserve(order.size());
    for (std::size_t index : order) coordinates.azimuth.push_back(azimuth_of(rays[index]));
    coordinates.elevation.reserve(order.size());
    for (std::size_t index : order) coordinates.elevation.push_back(elevation_of(rays[index]));
    coordinates.time.reserve(order.size());
    for (std::size_t index : order) coordinates.time.push_back(time_of(rays[index]));
    return coordinates;
}

// Row first_row + r of `grid` (allocated by the caller, of any number of
// gates) from ray order[r], as fill_moment_rows below fills its own grid.
template <class WriteRow>
void fill_moment_rows_into(Grid<float>& grid, std::span<const std::size_t> order, WriteRow&& write_row,
                           std::size_t first_row = 0) {
    const std::size_t gates = grid.columns();
    for (std::size_t r = 0; r < order.size(); ++r) {
        const std::span<float> row(grid.row(first_row + r), gates);
        const std::size_t written = write_row(order[r], row);
        std::fill(row.begin() + static_cast<std::ptrdiff_t>(std::min(written, gates)), row.end(),
                  std::numeric_limits<float>::quiet_NaN());
    }
}

// An order.size() x gates grid whose row r holds the values of ray order[r]:
// write_row(ray_index, row) writes the ray's values into the leading cells of
// `row` (a span of `gates` floats) and returns how many it wrote, 0 for a ray
// without the moment; the cells after them become NaN. Every cell is written
// once. Throws std::bad_alloc when the grid cannot be allocated.
template <class WriteRow>
Grid<float> fill_moment_rows(std::span<const std::size_t> order, std::size_t gates, WriteRow&& write_row) {
    auto grid = Grid<float>::uninitialized(order.size(), gates);
    fill_moment_rows_into(grid, order, std::forward<WriteRow>(write_row));
    return grid;
}

// As fill_moment_rows, the values of a ray coming from values_of(ray_index):
// an optional range of floats (any range with begin/end, e.g. a span or a
// converting view); nothing leaves the row NaN; otherwise at most `gates`
// values are written from column 0 on.
template <class ValuesOf>
Grid<float> fill_moment_grid(std::span<const std::size_t> order, std::size_t gates, ValuesOf&& values_of) {
    return fill_moment_rows(order, gates, [&](std::size_t ray, std::span<float> row) -> std::size_t {
        const auto values = values_of(ray);
        if (!values) return 0;
        std::size_t column = 0;
        for (auto it = std::begin(*values), end = std::end(*values); column < row.size() && it != end; ++it)
            row[column++] = static_cast<float>(*it);
        return column;
    });
}

}  // namespace vorlan::backends::common
