// Where each sweep's rays lie: the sweep index variables checked against the
// sweep and ray variables, as a read of the sweep checks them and as a scan
// checks every sweep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "backends/cfradial1/nc_file.hpp"
#include "errors.hpp"
#include "util/grid_budget.hpp"

namespace vorlan::cfradial1 {

struct RaySpan {
    std::size_t start = 0;
    std::size_t end = 0;  // inclusive; start == end + 1 for no rays
};

// The index variables' values and how many entries the others hold; a read
// fills it in stage by stage, checking what it has so far.
struct SweepLayout {
    std::span<const std::int32_t> starts, ends;
    std::size_t numbers = 0, fixed_angles = 0, modes = 0;
    std::size_t time = 0, azimuth = 0, elevation = 0;
};

// Sweep `index`'s span from the index variables alone: InvalidSweepIndex
// when sweep_start_ray_index has no such entry; InvalidFormat when
// sweep_end_ray_index has none or the span is malformed.
Result<RaySpan> checked_span(const SweepLayout& layout, std::uint64_t index);

// InvalidFormat when sweep_number, fixed_angle or sweep_mode has no entry `i`.
Result<void> check_sweep_entries(const SweepLayout& layout, std::size_t i);

// InvalidFormat ("sweep 0 ends at ray 399, past the 40 rays of time") when
// the span runs past time, azimuth or elevation.
Result<void> check_ray_entries(const SweepLayout& layout, const RaySpan& span, std::size_t i);

// All three checks of sweep `index`, in that order.
Result<RaySpan> checked_sweep(const SweepLayout& layout, std::uint64_t index);

// What a read of all `sweeps` sweeps checks of their layout, with the same
// first fault: the index variables read whole (charged to `budget`), the
// other variables' entries counted without reading them. MissingVariable
// for a variable the read needs of these: sweep_start_ray_index,
// sweep_end_ray_index, sweep_mode, time, range, azimuth, elevation.
Result<void> check_sweep_layouts(const NcFile& file, std::size_t sweeps, std::size_t fixed_angles,
                                 GridBudget& budget);

}  // namespace vorlan::cfradial1
