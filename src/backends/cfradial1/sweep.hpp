// One CfRadial1 sweep: its ray span, coordinates and every field variable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "backends/cfradial1/nc_file.hpp"
#include "errors.hpp"
#include "records.hpp"
#include "util/grid_budget.hpp"

namespace vorlan::cfradial1 {

// Sweep `index` of an open file. InvalidSweepIndex when sweep_start_ray_index
// has no such entry; InvalidFormat when the other sweep variables lack the
// entry or its ray span lies outside the ray variables. Every
// two-dimensional variable but time, range, azimuth and elevation that reads
// as a moment of the span becomes one; the others are left out silently.
// Each candidate's grid is charged to `budget` before it is read; a refused
// charge (DataConversion) fails the sweep.
Result<SweepData> read_cfradial1_sweep(const NcFile& file, std::uint64_t index, GridBudget& budget);

// Elements start..=end (none when start == end + 1); the caller keeps the
// span inside the list.
std::vector<double> ray_span_f64(const std::vector<double>& values, std::size_t start, std::size_t end);
std::vector<float> ray_span_f32(const std::vector<float>& values, std::size_t start, std::size_t end);

}  // namespace vorlan::cfradial1
