// Cutting the velocity axis into Nyquist intervals and numbering the regions
// of 4-connected valid gates that fall into one interval.
#pragma once

#include <cstdint>
#include <vector>

#include "../../errors.hpp"
#include "../../util/grid.hpp"
#include "gates.hpp"

namespace vorlan::dealias {

// The smallest and largest velocity of the valid gates, if any.
struct ValidRange {
    bool any = false;
    float min = 0;
    float max = 0;
};

// The limits bounding the half-open intervals [limit[k], limit[k + 1]):
// interval_splits intervals over [-nyquist, +nyquist], extended by whole
// intervals to cover the valid velocities. Fails with a Dealiasing error
// when more than 10000 limits would be needed.
Result<std::vector<double>> interval_limits(float nyquist_mps, std::uint64_t interval_splits, const ValidRange& range);

struct Labels {
    // 0: the gate is in no region; 1..count: its region.
    Grid<std::int32_t> grid;
    std::int64_t count = 0;
    // Gates per label, entry 0 (no region) always 0.
    std::vector<std::int64_t> sizes;
    // The gates with a region.
    GateList labelled;
};

// Numbers the regions of the valid gates interval by interval (lowest
// first), and within an interval in raster order of each region's first
// gate. Neither axis wraps. Needs at least two limits in ascending order.
// `cells`, all 0 and shaped as the velocity, becomes the label grid (the
// transform later turns it into its fold grid in place).
Labels label_regions(const Grid<float>& velocity, const GateList& valid, const std::vector<double>& limits,
                     Grid<std::int32_t> cells);

}  // namespace vorlan::dealias
