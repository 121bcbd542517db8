// Moment grids.
#include "backends/cfradial1/moment.hpp"

#include <array>

namespace vorlan::cfradial1 {

// Reads the selection straight into the grid; the row cache and the ragged reader both fall back
// to it.
Result<Grid<float>> read_cfradial1_moment_grid(const Variable& variable, std::size_t start, std::size_t end,
                                               std::size_t gates) {
    // The ray bounds are inclusive, so start 2 and end 4 give 3 rays.
    const std::size_t rays = end + 1 - start;
    const std::array<std::size_t, 2> first{start, 0};
    const std::array<std::size_t, 2> count{rays, gates};
    // The cell bound is checked before the grid is allocated, so an oversized selection fails
    // without allocating.
    VORLAN_TRY(bounded_value_count(variable, count));
    // The read writes every cell.
    auto grid = Grid<float>::uninitialized(rays, gates);
    // A zero-ray or zero-gate grid has nothing to read, so the library is not called.
    if (grid.size() != 0) VORLAN_TRY(read_slab(variable, first, count, grid.data()));
    return grid;
}

}  // namespace vorlan::cfradial1
