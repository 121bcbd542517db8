// Building one sweep from the sweep index variables and the ray variables.
#include "backends/cfradial1/sweep.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "backends/cfradial1/moment.hpp"
#include "backends/cfradial1/ragged_moment.hpp"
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

bool is_ragged(const Variable& variable, const std::optional<RaggedLayout>& layout) {
    return layout && variable.dimensions.size() == 1 && variable.dimensions[0] == layout->points_dimension;
}

// The sweep index entries and the ray span of sweep `index`, checked against
// what has been read so far (`source` fills in stage by stage).
Result<RaySpan> checked_span(const SweepSource& source, std::uint64_t index) {
    if (index >= source.starts.size()) return RadarError::invalid_sweep_index(index);
    const auto i = static_cast<std::size_t>(index);
    VORLAN_TRY(has_entry("sweep_end_ray_index", source.ends.size(), i));
    return ray_span(source.starts[i], source.ends[i], i);
}

Result<void> check_sweep_entries(const SweepSource& source, std::size_t i) {
    VORLAN_TRY(has_entry("sweep_number", source.numbers.size(), i));
    VORLAN_TRY(has_entry("fixed_angle", source.fixed_angles.size(), i));
    return has_entry("sweep_mode", source.modes.size(), i);
}

Result<void> check_ray_entries(const SweepSource& source, const RaySpan& span, std::size_t i) {
    VORLAN_TRY(span_inside("time", source.time.size(), span, i));
    VORLAN_TRY(span_inside("azimuth", source.azimuth.size(), span, i));
    return span_inside("elevation", source.elevation.size(), span, i);
}

// Every two-dimensional or ragged variable but the coordinates, in the
// library's order.
Result<std::vector<MomentSource>> moment_sources(const NcFile& file, const std::optional<RaggedLayout>& layout) {
    VORLAN_TRY_ASSIGN(names, variable_names(file));
    std::vector<MomentSource> sources;
    for (const std::string& name : names) {
        if (is_coordinate(name)) continue;
        VORLAN_TRY_ASSIGN(variable, find_variable(file, name));
        if (!variable) continue;
        const bool ragged = is_ragged(*variable, layout);
        if (variable->lengths.size() != 2 && !ragged) continue;
        auto attributes = read_moment_attributes(*variable);
        sources.push_back(MomentSource{std::move(*variable), ragged, std::move(attributes)});
    }
    return sources;
}

// Whether the variable's shape holds the span's grid: a two-dimensional
// variable on other dimensions is read past, so its grid is never charged.
bool holds_grid(const MomentSource& moment, const RaySpan& span, std::size_t gates) {
    const std::vector<std::size_t>& lengths = moment.variable.lengths;
    return moment.ragged || (lengths[0] > span.end && lengths[1] >= gates);
}

// The moment's grid over the span, with the attributes read for it.
Result<MomentData> read_cfradial1_moment(const MomentSource& moment, const SweepSource& source, const RaySpan& span,
                                         MomentRowCache& rows) {
    const std::size_t gates = source.range.size();
    auto grid = moment.ragged
                    ? read_cfradial1_ragged_grid(moment.variable, *source.ragged, span.start, span.end, gates)
                    : rows.read(moment.variable, span.start, span.end, gates);
    if (!grid) return grid.error();
    MomentData built = *moment.attributes;
    built.data = std::move(grid).value();
    return built;
}

}  // namespace

std::vector<double> ray_span_f64(const std::vector<double>& values, std::size_t start, std::size_t end) {
    return span_of(values, start, end);
}

std::vector<float> ray_span_f32(const std::vector<float>& values, std::size_t start, std::size_t end) {
    return span_of(values, start, end);
}

Result<SweepSource> read_sweep_source(const NcFile& file, std::uint64_t index, GridBudget& budget) {
    SweepSource source;
    VORLAN_TRY_ASSIGN(starts, read_i32_vector(file, "sweep_start_ray_index", budget));
    VORLAN_TRY_ASSIGN(ends, read_i32_vector(file, "sweep_end_ray_index", budget));
    source.starts = std::move(starts);
    source.ends = std::move(ends);
    VORLAN_TRY_ASSIGN(span, checked_span(source, index));
    const auto i = static_cast<std::size_t>(index);

    VORLAN_TRY_ASSIGN(numbers, read_i32_vector(file, "sweep_number", budget));
    VORLAN_TRY_ASSIGN(fixed_angles, read_f64_vector(file, "fixed_angle", budget));
    VORLAN_TRY_ASSIGN(modes, read_sweep_modes(file, budget));
    source.numbers = std::move(numbers);
    source.fixed_angles = std::move(fixed_angles);
    source.modes = std::move(modes);
    VORLAN_TRY(check_sweep_entries(source, i));

    VORLAN_TRY_ASSIGN(time, read_f64_vector(file, "time", budget));
    VORLAN_TRY_ASSIGN(range, read_f32_vector(file, "range", budget));
    VORLAN_TRY_ASSIGN(azimuth, read_f32_vector(file, "azimuth", budget));
    VORLAN_TRY_ASSIGN(elevation, read_f32_vector(file, "elevation", budget));
    source.time = std::move(time);
    source.range = std::move(range);
    source.azimuth = std::move(azimuth);
    source.elevation = std::move(elevation);
    VORLAN_TRY(check_ray_entries(source, span, i));

    VORLAN_TRY_ASSIGN(ragged, read_ragged_layout(file, budget));
    source.ragged = std::move(ragged);
    VORLAN_TRY_ASSIGN(moments, moment_sources(file, source.ragged));
    source.moments = std::move(moments);
    return source;
}

Result<SweepData> build_cfradial1_sweep(const SweepSource& source, std::uint64_t index, MomentRowCache& rows,
                                        GridBudget& budget) {
    VORLAN_TRY_ASSIGN(span, checked_span(source, index));
    const auto i = static_cast<std::size_t>(index);
    VORLAN_TRY(check_sweep_entries(source, i));
    VORLAN_TRY(check_ray_entries(source, span, i));

    const std::size_t rays = span.end + 1 - span.start;
    VORLAN_TRY(budget.charge_bytes(rays * (sizeof(double) + 2 * sizeof(float)) + source.range.size() * sizeof(float),
                                   "coordinates of sweep " + std::to_string(i)));
    SweepData sweep;
    sweep.metadata.sweep_number = static_cast<std::uint32_t>(source.numbers[i]);
    sweep.metadata.fixed_angle = source.fixed_angles[i];
    sweep.metadata.sweep_mode = sweep_mode_code(source.modes[i]);
    sweep.coordinates.time = ray_span_f64(source.time, span.start, span.end);
    sweep.coordinates.azimuth = ray_span_f32(source.azimuth, span.start, span.end);
    sweep.coordinates.elevation = ray_span_f32(source.elevation, span.start, span.end);
    sweep.coordinates.range = source.range;

    for (const MomentSource& moment : source.moments) {
        if (!moment.attributes || !holds_grid(moment, span, source.range.size())) continue;
        VORLAN_TRY(budget.charge(rays, source.range.size()));
        auto built = read_cfradial1_moment(moment, source, span, rows);
        // Unreadable variables are left out; a grid past the cell bound or a
        // broken ragged index is a fault of the file, not of one variable.
        if (built) {
            sweep.insert_moment(std::move(built).value());
        } else if (built.error().kind == ErrorKind::DataConversion) {
            return built.error();
        }
    }
    return sweep;
}

Result<SweepData> read_cfradial1_sweep(const NcFile& file, std::uint64_t index, GridBudget& budget) {
    VORLAN_TRY_ASSIGN(source, read_sweep_source(file, index, budget));
    MomentRowCache rows;
    return build_cfradial1_sweep(source, index, rows, budget);
}

}  // namespace vorlan::cfradial1
