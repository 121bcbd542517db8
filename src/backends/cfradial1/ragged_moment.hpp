// Moments stored ragged: all gates of all rays along one n_points dimension,
// ray r holding ray_n_gates[r] of them from ray_start_index[r].
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "backends/cfradial1/variables.hpp"
#include "errors.hpp"
#include "records.hpp"
#include "util/charged_allocator.hpp"

namespace vorlan::cfradial1 {

// Where each ray's gates lie along n_points, for every ray of the file.
struct RaggedLayout {
    int points_dimension = -1;  // the n_points dimension's id
    ChargedVector<std::int32_t> ray_start_index;
    ChargedVector<std::int32_t> ray_n_gates;
};

// The layout when the file has an n_points dimension and both index
// variables; nothing otherwise. Unreadable index variables are NetCdf; both
// are charged to `budget` (DataConversion past its bound).
Result<std::optional<RaggedLayout>> read_ragged_layout(const NcFile& file, GridBudget& budget);

// Rays start..=end of the ragged `variable` as a rays x gates float32 grid,
// stored values unchanged, NaN past each ray's own gates. DataConversion
// naming the variables when a ray's entry is missing, negative, longer than
// `gates` or runs past the variable's points; nothing outside the variable
// is read. Holds no more values than the grid has cells, in lists charged
// to `budget`.
Result<Grid<float>> read_cfradial1_ragged_grid(const Variable& variable, const RaggedLayout& layout,
                                               std::size_t start, std::size_t end, std::size_t gates,
                                               GridBudget& budget);

}  // namespace vorlan::cfradial1
