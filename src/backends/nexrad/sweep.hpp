// One decoded Level II sweep to one shared-model sweep: rays in azimuth
// order, the range axis, a float32 grid per moment present, the fixed angle
// and the sweep's NEXRAD attributes.
#pragma once

#include <cstddef>
#include <vector>

#include "backends/nexrad/decode/messages/msg5.hpp"
#include "backends/nexrad/decode/volume.hpp"
#include "backends/nexrad/present_moments.hpp"
#include "errors.hpp"
#include "records.hpp"

namespace vorlan::nexrad {

// The moments `sweep` carries (present_moments); MalformedRecord "sweep N has
// no radials" or "sweep N has no supported moments" (N = `sweep_index`) when
// it cannot be built.
Result<std::vector<PresentMoment>> sweep_moments(const DecodedSweep& sweep, std::size_t sweep_index);

// Builds the sweep; `cut` (may be null) is the coverage-pattern cut matched
// to it by position and gives its fixed angle and attributes, else the
// median elevation does. `sweep_index` (its position) appears only in error
// texts. Fails as sweep_moments does. Its grids are charged before
// (sweep_charge.hpp), not here. Pure; its moments are built on the worker
// pool (callable from a pool worker); allocates the coordinates and grids
// (throws std::bad_alloc when memory runs out).
Result<SweepData> build_sweep(const DecodedSweep& sweep, std::size_t sweep_index, const ElevationCut* cut);

}  // namespace vorlan::nexrad
