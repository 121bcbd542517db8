// Checking sweep spans against the variables they index.
#include "backends/cfradial1/sweep_layout.hpp"

#include <string>
#include <string_view>

#include "backends/cfradial1/sweep_modes.hpp"
#include "backends/cfradial1/variables.hpp"

namespace vorlan::cfradial1 {
namespace {

// Ok only when `index` is below `length`, so an entry count of 0 fails for every index and an
// empty variable is never indexed.
Result<void> has_entry(std::string_view variable, std::size_t length, std::size_t index) {
    if (index < length) return Ok{};
    return RadarError::invalid_format(std::string(variable) + " has " + std::to_string(length) +
                                      " entries, none for sweep " + std::to_string(index));
}

// Accepts only start >= 0, end >= -1 and start <= end + 1, compared in 64 bits so that end =
// INT32_MAX cannot overflow the + 1; start 5, end 4 is an empty span, and start 5, end 3 is
// refused.
Result<RaySpan> ray_span(std::int32_t start, std::int32_t end, std::size_t index) {
    if (start < 0 || end < -1 || static_cast<std::int64_t>(start) > static_cast<std::int64_t>(end) + 1)
        return RadarError::invalid_format("sweep " + std::to_string(index) + " has the ray span " +
                                          std::to_string(start) + " to " + std::to_string(end));
    // end + 1 is formed in 64 bits and then brought back down: for end = -1 the size_t end wraps
    // to SIZE_MAX, so end + 1 wraps back to 0 and the empty span still keeps start == end + 1.
    return RaySpan{static_cast<std::size_t>(start), static_cast<std::size_t>(static_cast<std::int64_t>(end) + 1) - 1};
}

// The end is inclusive, so ray end must exist: end 399 needs a length of at least 400. An empty
// span at start 0 has end + 1 == 0 and passes any length, even 0.
Result<void> span_inside(std::string_view variable, std::size_t length, const RaySpan& span, std::size_t index) {
    if (span.end + 1 <= length) return Ok{};
    return RadarError::invalid_format("sweep " + std::to_string(index) + " ends at ray " + std::to_string(span.end) +
                                      ", past the " + std::to_string(length) + " rays of " + std::string(variable));
}

// How many values reading the variable whole gives, failing as that read
// fails before it reads.
Result<std::size_t> whole_value_count(const NcFile& file, const std::string& name) {
    // A missing variable fails here with MissingVariable before any count is taken.
    VORLAN_TRY_ASSIGN(variable, require_variable(file, name));
    return bounded_value_count(variable, variable.lengths);
}

}  // namespace

Result<RaySpan> checked_span(const SweepLayout& layout, std::uint64_t index) {
    // InvalidSweepIndex comes only from sweep_start_ray_index; every later missing entry is
    // InvalidFormat.
    if (index >= layout.starts.size()) return RadarError::invalid_sweep_index(index);
    const auto i = static_cast<std::size_t>(index);
    VORLAN_TRY(has_entry("sweep_end_ray_index", layout.ends.size(), i));
    return ray_span(layout.starts[i], layout.ends[i], i);
}

Result<void> check_sweep_entries(const SweepLayout& layout, std::size_t i) {
    // The order of the three checks decides which fault is reported when several entries are
    // missing.
    VORLAN_TRY(has_entry("sweep_number", layout.numbers, i));
    VORLAN_TRY(has_entry("fixed_angle", layout.fixed_angles, i));
    return has_entry("sweep_mode", layout.modes, i);
}

Result<void> check_ray_entries(const SweepLayout& layout, const RaySpan& span, std::size_t i) {
    VORLAN_TRY(span_inside("time", layout.time, span, i));
    VORLAN_TRY(span_inside("azimuth", layout.azimuth, span, i));
    return span_inside("elevation", layout.elevation, span, i);
}

Result<RaySpan> checked_sweep(const SweepLayout& layout, std::uint64_t index) {
    VORLAN_TRY_ASSIGN(span, checked_span(layout, index));
    const auto i = static_cast<std::size_t>(index);
    VORLAN_TRY(check_sweep_entries(layout, i));
    VORLAN_TRY(check_ray_entries(layout, span, i));
    return span;
}

// In the order read_sweep_source reads and checks sweep 0.
Result<void> check_sweep_layouts(const NcFile& file, std::size_t sweeps, std::size_t fixed_angles,
                                 GridBudget& budget) {
    // With no sweeps nothing is read at all, so even missing index variables pass.
    if (sweeps == 0) return Ok{};
    VORLAN_TRY_ASSIGN(starts, read_i32_vector(file, "sweep_start_ray_index", budget));
    VORLAN_TRY_ASSIGN(ends, read_i32_vector(file, "sweep_end_ray_index", budget));
    // Only the index variables are held as values; sweep_number and fixed_angle enter as the
    // caller's counts, and the mode, time, azimuth and elevation counts stay 0 until they are read
    // below.
    SweepLayout layout{.starts = starts, .ends = ends, .numbers = sweeps, .fixed_angles = fixed_angles};
    // Sweep 0's span is checked before sweep_mode is looked up, as read_sweep_source does, so a
    // malformed span is reported ahead of a missing sweep_mode.
    VORLAN_TRY(checked_span(layout, 0));
    VORLAN_TRY_ASSIGN(modes, require_variable(file, "sweep_mode"));
    VORLAN_TRY_ASSIGN(mode_entries, sweep_mode_entries(modes));
    layout.modes = mode_entries;
    VORLAN_TRY(check_sweep_entries(layout, 0));
    VORLAN_TRY_ASSIGN(time, whole_value_count(file, "time"));
    // range's count is not kept. Only its presence and bound are checked, since no span is checked
    // against it.
    VORLAN_TRY(whole_value_count(file, "range"));
    VORLAN_TRY_ASSIGN(azimuth, whole_value_count(file, "azimuth"));
    VORLAN_TRY_ASSIGN(elevation, whole_value_count(file, "elevation"));
    layout.time = time;
    layout.azimuth = azimuth;
    layout.elevation = elevation;
    // Sweep 0 is checked again, now in full; the earlier partial checks only fix which fault comes
    // first.
    for (std::size_t i = 0; i < sweeps; ++i) VORLAN_TRY(checked_sweep(layout, i));
    return Ok{};
}

}  // namespace vorlan::cfradial1
