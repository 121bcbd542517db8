// A Level II sweep's grids charged before any is made, so that the whole
// sweeps step can be charged in the order one worker builds it and refused
// before its grids exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "backends/nexrad/decode/volume.hpp"
#include "errors.hpp"
#include "util/grid_budget.hpp"

namespace vorlan::nexrad {

// Fails first as build_sweep does when `sweep` cannot be built; then
// charges `budget` the grids build_sweep makes of it, one per moment in kind
// order, its range axis and ray coordinates, and, with `padded_bins`
// (padding.hpp), the grids pad_incomplete_sweep regrids them onto, in the
// same order, with their coordinates; then what the built sweep keeps
// whatever its size.
Result<void> charge_sweep_grids(const DecodedSweep& sweep, std::size_t sweep_index,
                                std::optional<std::size_t> padded_bins, GridBudget& budget);

// What a built sweep of `moments` moments keeps whatever its size.
std::uint64_t built_sweep_bytes(std::size_t moments) noexcept;

}  // namespace vorlan::nexrad
