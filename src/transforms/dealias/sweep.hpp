// The centring of fold numbers and the per-gate fold grid.
#pragma once

#include <cstdint>
#include <vector>

#include "../../util/grid.hpp"
#include "gates.hpp"

namespace vorlan::dealias {

// Subtracts from every fold number, entry 0 included, the gate-weighted
// mean fold of the regions rounded half to even.
void center_folds(std::vector<std::int32_t>& fold, const std::vector<std::int64_t>& region_sizes);

// Writes fold[label] into every valid gate of `folds`, which holds 0
// everywhere else.
void write_folds(const Grid<std::int32_t>& labels, const GateList& valid, const std::vector<std::int32_t>& fold,
                 Grid<std::int32_t>& folds);

}  // namespace vorlan::dealias
