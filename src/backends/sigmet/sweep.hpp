// One raw sweep to one shared-model sweep: rays in angle order, a float32
// grid per moment, the SIGMET sweep attributes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "backends/sigmet/raw_sweeps.hpp"
#include "backends/sigmet/ray_bins.hpp"
#include "errors.hpp"
#include "records.hpp"
#include "util/grid_budget.hpp"

namespace vorlan::sigmet {

// Charges `budget` with what building `sweep` (position `index`, used only
// in error texts) over `gates` range gates takes, one moment per code of
// `codes` (in DATA_TYPES order; a code whose moment name is already built is
// skipped). MalformedRecord "sweep {} has no rays" for a sweep without
// slots; DataConversion for a moment without CF metadata, or for
// coordinates (of every slot, the empty ones too) or a grid that `budget`
// refuses: the coordinates first, then each grid, then what the built sweep
// keeps whatever its size.
Result<void> charge_sigmet_sweep(const RawSweep& sweep, std::size_t index, std::size_t gates,
                                 std::span<const std::uint8_t> codes, GridBudget& budget);

// Builds `sweep` as charge_sigmet_sweep charged it, its bins expanded from
// `source`, over the range axis `ranges`. Rays are sorted by elevation for
// RHI (scan mode code 1), else by azimuth. Fails only where the charge
// failed. Allocates the coordinates and grids (throws std::bad_alloc when
// memory runs out).
Result<SweepData> build_charged_sigmet_sweep(const RawSweep& sweep, const RaySource& source,
                                             std::span<const float> ranges, std::uint16_t scan_mode_code,
                                             std::span<const std::uint8_t> codes);

// charge_sigmet_sweep over the gates of `ranges`, then build_charged_sigmet_sweep.
Result<SweepData> build_sigmet_sweep(const RawSweep& sweep, std::size_t index, const RaySource& source,
                                     std::span<const float> ranges, std::uint16_t scan_mode_code,
                                     std::span<const std::uint8_t> codes, GridBudget& budget);

}  // namespace vorlan::sigmet
