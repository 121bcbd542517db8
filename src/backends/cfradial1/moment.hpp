// One CfRadial1 field variable cut to a sweep's rays.
#pragma once

#include <cstddef>

#include "backends/cfradial1/variables.hpp"
#include "errors.hpp"
#include "records.hpp"
#include "util/grid.hpp"

namespace vorlan::cfradial1 {

// Rays start..=end and gates 0..gates-1 of the two-dimensional `variable` as
// float32, stored values unchanged (fill values kept, no scaling). NetCdf
// when the selection cannot be read, DataConversion past the cell bound.
Result<Grid<float>> read_cfradial1_moment_grid(const Variable& variable, std::size_t start, std::size_t end,
                                               std::size_t gates);

// The name, units ("unknown" when unreadable), CF names and packing
// attributes of a moment variable, with no grid; a failing lookup other than
// "not found" is NetCdf.
Result<MomentData> read_moment_attributes(const Variable& variable);

}  // namespace vorlan::cfradial1
