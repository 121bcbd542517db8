// Building one sweep from the sweep index variables and the ray variables.
#include "backends/cfradial1/sweep.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "backends/cfradial1/moment.hpp"
#include "backends/cfradial1/sweep_modes.hpp"
#include "backends/cfradial1/variables.hpp"

namespace vorlan::cfradial1 {
namespace {

struct RaySpan {
    std::size_t start = 0;
    std::size_t end = 0;  // inclusive; start == end + 1 for no rays
};

template <class T>
std::vector<T> span_of(const std::vector<T>& values, std::size_t start, std::size_t end) {
    return std::vector<T>(values.begin() + static_cast<std::ptrdiff_t>(start),
                          values.begin() + static_cast<std::ptrdiff_t>(end + 1));
}

Result<void> has_entry(std::string_view variable, std::size_t length, std::size_t index) {
    if (index < length) return Ok{};
    return RadarError::invalid_format(std::string(variable) + " has " + std::to_string(length) +
                                      " entries, none for sweep " + std::to_string(index));
}

Result<RaySpan> ray_span(std::int32_t start, std::int32_t end, std::size_t index) {
    if (start < 0 || end < -1 || static_cast<std::int64_t>(start) > static_cast<std::int64_t>(end) + 1)
        return RadarError::invalid_format("sweep " + std::to_string(index) + " has the ray span " +
                                          std::to_string(start) + " to " + std::to_string(end));
    return RaySpan{static_cast<std::size_t>(start), static_cast<std::size_t>(static_cast<std::int64_t>(end) + 1) - 1};
}

Result<void> span_inside(std::string_view variable, std::size_t length, const RaySpan& span, std::size_t index) {
    if (span.end + 1 <= length) return Ok{};
    return RadarError::invalid_format("sweep " + std::to_string(index) + " ends at ray " + std::to_string(span.end) +
                                      ", past the " + std::to_string(length) + " rays of " + std::string(variable));
}

bool is_coordinate(std::string_view name) {
    return name == "time" || name == "range" || name == "azimuth" || name == "elevation";
}

Result<bool> is_two_dimensional(const NcFile& file, const std::string& name) {
    VORLAN_TRY_ASSIGN(variable, find_variable(file, name));
    return variable.has_value() && variable->lengths.size() == 2;
}

}  // namespace

std::vector<double> ray_span_f64(const std::vector<double>& values, std::size_t start, std::size_t end) {
    return span_of(values, start, end);
}

std::vector<float> ray_span_f32(const std::vector<float>& values, std::size_t start, std::size_t end) {
    return span_of(values, start, end);
}

Result<SweepData> read_cfradial1_sweep(const NcFile& file, std::uint64_t index, GridBudget& budget) {
    VORLAN_TRY_ASSIGN(starts, read_i32_vector(file, "sweep_start_ray_index"));
    VORLAN_TRY_ASSIGN(ends, read_i32_vector(file, "sweep_end_ray_index"));
    if (index >= starts.size()) return RadarError::invalid_sweep_index(index);
    const auto i = static_cast<std::size_t>(index);
    VORLAN_TRY(has_entry("sweep_end_ray_index", ends.size(), i));
    VORLAN_TRY_ASSIGN(span, ray_span(starts[i], ends[i], i));

    VORLAN_TRY_ASSIGN(numbers, read_i32_vector(file, "sweep_number"));
    VORLAN_TRY_ASSIGN(fixed_angles, read_f64_vector(file, "fixed_angle"));
    VORLAN_TRY_ASSIGN(modes, read_sweep_modes(file));
    VORLAN_TRY(has_entry("sweep_number", numbers.size(), i));
    VORLAN_TRY(has_entry("fixed_angle", fixed_angles.size(), i));
    VORLAN_TRY(has_entry("sweep_mode", modes.size(), i));

    VORLAN_TRY_ASSIGN(time, read_f64_vector(file, "time"));
    VORLAN_TRY_ASSIGN(range, read_f32_vector(file, "range"));
    VORLAN_TRY_ASSIGN(azimuth, read_f32_vector(file, "azimuth"));
    VORLAN_TRY_ASSIGN(elevation, read_f32_vector(file, "elevation"));
    VORLAN_TRY(span_inside("time", time.size(), span, i));
    VORLAN_TRY(span_inside("azimuth", azimuth.size(), span, i));
    VORLAN_TRY(span_inside("elevation", elevation.size(), span, i));

    SweepData sweep;
    sweep.metadata.sweep_number = static_cast<std::uint32_t>(numbers[i]);
    sweep.metadata.fixed_angle = fixed_angles[i];
    sweep.metadata.sweep_mode = sweep_mode_code(modes[i]);
    sweep.coordinates.time = ray_span_f64(time, span.start, span.end);
    sweep.coordinates.azimuth = ray_span_f32(azimuth, span.start, span.end);
    sweep.coordinates.elevation = ray_span_f32(elevation, span.start, span.end);
    const std::size_t gates = range.size();
    sweep.coordinates.range = std::move(range);

    VORLAN_TRY_ASSIGN(names, variable_names(file));
    for (const std::string& name : names) {
        if (is_coordinate(name)) continue;
        VORLAN_TRY_ASSIGN(two_dimensional, is_two_dimensional(file, name));
        if (!two_dimensional) continue;
        VORLAN_TRY(budget.charge(span.end + 1 - span.start, gates));
        auto moment = read_cfradial1_moment(file, name, span.start, span.end, gates);
        if (moment) sweep.insert_moment(std::move(moment).value());
    }
    return sweep;
}

}  // namespace vorlan::cfradial1
