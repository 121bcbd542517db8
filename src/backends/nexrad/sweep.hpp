// One decoded Level II sweep to one shared-model sweep: rays in azimuth
// order, the range axis, a float32 grid per moment present, the fixed angle
// and the sweep's NEXRAD attributes.
#pragma once

#include <cstddef>

#include "backends/nexrad/decode/messages/msg5.hpp"
#include "backends/nexrad/decode/volume.hpp"
#include "errors.hpp"
#include "records.hpp"
#include "util/grid_budget.hpp"

namespace vorlan::nexrad {

// Builds the sweep; `cut` (may be null) is the coverage-pattern cut matched
// to it by position and gives its fixed angle and attributes, else the
// median elevation does. `sweep_index` (its position) appears only in error
// texts. Fails with MalformedRecord for a sweep without radials or without
// any supported moment, with DataConversion when `budget` refuses a grid.
// Pure; its moments are built on the worker pool (callable from a pool
// worker); allocates the coordinates and grids (throws std::bad_alloc when
// memory runs out).
Result<SweepData> build_sweep(const DecodedSweep& sweep, std::size_t sweep_index, const ElevationCut* cut,
                              GridBudget& budget);

}  // namespace vorlan::nexrad
