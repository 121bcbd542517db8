// The range axis of a Level II sweep and where each moment's gates land on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "backends/nexrad/present_moments.hpp"

namespace vorlan::nexrad {

inline constexpr std::int32_t NO_GATE = -1;

struct RangeAxis {
    std::vector<float> range_m;  // one per cell
    // Per present moment, in the same order: for each cell, the moment's gate
    // index that fills it, or NO_GATE. Indices never reach the moment's
    // gate_count.
    std::vector<std::vector<std::int32_t>> gate_of_cell;
};

// When every moment shares one first gate and spacing: the axis of the moment
// with most gates (the latest kind on a tie), gate i in cell i. Otherwise the
// axis starts at the smallest first gate, steps by the smallest spacing, runs
// to the farthest last gate, and each cell takes the gate whose centre is
// nearest, within half that moment's spacing (a 1 km gate fills four 250 m
// cells). A zero spacing or an axis of more than 65535 cells, or of more than
// eight cells per gate of the moment with most gates, falls back to the first
// form, so header values cannot grow the grid beyond it.
// `moments` must not be empty. All ranges are float32: i * step + first.
RangeAxis build_range_axis(std::span<const PresentMoment> moments);

// The length of that axis, without building it.
std::size_t range_axis_cells(std::span<const PresentMoment> moments);

}  // namespace vorlan::nexrad
