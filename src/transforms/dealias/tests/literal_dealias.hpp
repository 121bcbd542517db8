// A word-for-word, slow form of the region labelling, network and merging,
// kept only to check that the fast transform gives the same folds.
#pragma once

#include <cstdint>

#include "transforms/dealias/mod.hpp"

namespace vorlan::dealias::testing {

// Same contract as dealias_region_based for inputs that pass its checks.
Grid<std::int32_t> literal_dealias(const Grid<float>& velocity, const Grid<bool>& valid, float nyquist_mps,
                                   bool rays_wrap_around, const DealiasOptions& options);

}  // namespace vorlan::dealias::testing
