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

// Turns the label grid into the fold grid in place: every valid gate reads
// fold[its label]; every other cell holds 0 already.
void labels_to_folds(Grid<std::int32_t>& labels, const GateList& valid, const std::vector<std::int32_t>& fold);

// Sets the labelled gates back to 0, leaving an all-zero grid.
void clear_labels(Grid<std::int32_t>& labels, const GateList& labelled);

}  // namespace vorlan::dealias
