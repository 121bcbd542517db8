// A sparse list of the gates of a rays x gates grid, ray by ray, so that the
// steps after the checks visit only the gates that take part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../../util/grid.hpp"

namespace vorlan::dealias {

// Gates in raster order: ray r's are the columns column[ray_start[r]] up to
// column[ray_start[r + 1] - 1], ascending.
struct GateList {
    std::vector<std::uint32_t> column;
    std::vector<std::size_t> ray_start{0};

    std::size_t rays() const { return ray_start.size() - 1; }
};

// The gates whose mask is true. Needs fewer than 2^32 gates per ray.
GateList valid_gates(const Grid<bool>& valid);

}  // namespace vorlan::dealias
