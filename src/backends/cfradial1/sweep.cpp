// Building one sweep from the sweep index variables and the ray variables.
#include "backends/cfradial1/sweep.hpp"

#include <string>
#include <string_view>

#include "backends/cfradial1/held_bytes.hpp"
#include "backends/cfradial1/moment.hpp"
#include "backends/cfradial1/ragged_moment.hpp"
#include "backends/cfradial1/sweep_modes.hpp"
#include "backends/cfradial1/variables.hpp"
#include "backends/common/built_sweep_bytes.hpp"

namespace vorlan::cfradial1 {
namespace {

template <class T>
std::vector<T> span_of(const ChargedVector<T>& values, const RaySpan& span) {
    return std::vector<T>(values.begin() + static_cast<std::ptrdiff_t>(span.start),
                          values.begin() + static_cast<std::ptrdiff_t>(span.end + 1));
}

bool is_coordinate(std::string_view name) {
    return name == "time" || name == "range" || name == "azimuth" || name == "elevation";
}

// The library converts only the atomic types but char and string (NC_BYTE
// to NC_UINT64 less NC_CHAR) to float: a grid of any other type, such as
// sweep_mode's character array, would fail each sweep's read.
bool is_numeric(nc_type type) { return type >= NC_BYTE && type <= NC_UINT64 && type != NC_CHAR; }

bool is_ragged(const Variable& variable, const std::optional<RaggedLayout>& layout) {
    return layout && variable.dimensions.size() == 1 && variable.dimensions[0] == layout->points_dimension;
}

std::uint64_t moment_text_bytes(const MomentData& moment) {
    const auto optional_bytes = [](const std::optional<std::string>& text) {
        return text ? string_block_bytes(*text) : 0;
    };
    return string_block_bytes(moment.name) + string_block_bytes(moment.units) + optional_bytes(moment.standard_name) +
           optional_bytes(moment.long_name);
}

// What a moment candidate keeps beside its place in the list: its dimension
// lists, its name and its attributes' texts.
std::uint64_t held_beside(const MomentSource& source) {
    const Variable& variable = source.variable;
    std::uint64_t bytes = heap_block_bytes(variable.dimensions.size() * sizeof(int)) +
                          heap_block_bytes(variable.lengths.size() * sizeof(std::size_t)) +
                          string_block_bytes(variable.name);
    if (source.attributes) bytes += moment_text_bytes(*source.attributes);
    return bytes;
}

// Every numeric two-dimensional or ragged variable but the coordinates, in
// the library's order.
Result<ChargedVector<MomentSource>> moment_sources(const NcFile& file, const std::optional<RaggedLayout>& layout,
                                                   GridBudget& budget) {
    VORLAN_TRY_ASSIGN(ids, variable_ids(file, budget));
    auto sources = charged_vector<MomentSource>(budget, "moment variables");
    for (int id : ids) {
        VORLAN_TRY_ASSIGN(name, variable_name(file, id));
        if (is_coordinate(name)) continue;
        VORLAN_TRY_ASSIGN(variable, find_variable(file, name));
        if (!variable || !is_numeric(variable->type)) continue;
        const bool ragged = is_ragged(*variable, layout);
        if (variable->lengths.size() != 2 && !ragged) continue;
        auto attributes = read_moment_attributes(*variable);
        MomentSource source{std::move(*variable), ragged, std::move(attributes)};
        VORLAN_TRY(budget.charge_bytes(held_beside(source), "moment variables"));
        sources.push_back(std::move(source));
    }
    return sources;
}

// Whether the variable's shape holds the span's grid: a two-dimensional
// variable on other dimensions is read past, so its grid is never charged.
bool holds_grid(const MomentSource& moment, const RaySpan& span, std::size_t gates) {
    const std::vector<std::size_t>& lengths = moment.variable.lengths;
    return moment.ragged || (lengths[0] > span.end && lengths[1] >= gates);
}

bool is_built(const MomentSource& moment, const RaySpan& span, std::size_t gates) {
    return moment.attributes && holds_grid(moment, span, gates);
}

// What a sweep keeps of each moment it builds beside the grid: the moment in
// its map, keyed by its name, with its own copy of the attributes' texts.
std::uint64_t moment_copy_bytes(const SweepSource& source, const RaySpan& span) {
    std::uint64_t bytes = 0;
    for (const MomentSource& moment : source.moments)
        if (is_built(moment, span, source.range.size()))
            bytes += backends::common::BUILT_MOMENT_BYTES + string_block_bytes(moment.attributes->name) +
                     moment_text_bytes(*moment.attributes);
    return bytes;
}

// The moment's grid over the span, with the attributes read for it.
Result<MomentData> read_cfradial1_moment(const MomentSource& moment, const SweepSource& source, const RaySpan& span,
                                         MomentRowCache& rows, GridBudget& budget) {
    const std::size_t gates = source.range.size();
    auto grid = moment.ragged
                    ? read_cfradial1_ragged_grid(moment.variable, *source.ragged, span.start, span.end, gates, budget)
                    : rows.read(moment.variable, span.start, span.end, gates);
    if (!grid) return grid.error();
    MomentData built = *moment.attributes;
    built.data = std::move(grid).value();
    return built;
}

}  // namespace

SweepLayout SweepSource::layout() const noexcept {
    return SweepLayout{.starts = starts,
                       .ends = ends,
                       .numbers = numbers.size(),
                       .fixed_angles = fixed_angles.size(),
                       .modes = modes.size(),
                       .time = time.size(),
                       .azimuth = azimuth.size(),
                       .elevation = elevation.size()};
}

// Checked stage by stage as the variables are read, so the first fault found
// is the one a read of sweep `index` meets first.
Result<SweepSource> read_sweep_source(const NcFile& file, std::uint64_t index, GridBudget& budget) {
    VORLAN_TRY_ASSIGN(starts, read_i32_vector(file, "sweep_start_ray_index", budget));
    VORLAN_TRY_ASSIGN(ends, read_i32_vector(file, "sweep_end_ray_index", budget));
    SweepLayout layout{.starts = starts, .ends = ends};
    VORLAN_TRY_ASSIGN(span, checked_span(layout, index));
    const auto i = static_cast<std::size_t>(index);

    VORLAN_TRY_ASSIGN(numbers, read_i32_vector(file, "sweep_number", budget));
    VORLAN_TRY_ASSIGN(fixed_angles, read_f64_vector(file, "fixed_angle", budget));
    VORLAN_TRY_ASSIGN(modes, read_sweep_modes(file, budget));
    layout.numbers = numbers.size();
    layout.fixed_angles = fixed_angles.size();
    layout.modes = modes.size();
    VORLAN_TRY(check_sweep_entries(layout, i));

    VORLAN_TRY_ASSIGN(time, read_f64_vector(file, "time", budget));
    VORLAN_TRY_ASSIGN(range, read_f32_vector(file, "range", budget));
    VORLAN_TRY_ASSIGN(azimuth, read_f32_vector(file, "azimuth", budget));
    VORLAN_TRY_ASSIGN(elevation, read_f32_vector(file, "elevation", budget));
    layout.time = time.size();
    layout.azimuth = azimuth.size();
    layout.elevation = elevation.size();
    VORLAN_TRY(check_ray_entries(layout, span, i));

    VORLAN_TRY_ASSIGN(ragged, read_ragged_layout(file, budget));
    VORLAN_TRY_ASSIGN(moments, moment_sources(file, ragged, budget));
    return SweepSource{std::move(starts), std::move(ends),      std::move(numbers), std::move(fixed_angles),
                       std::move(modes),  std::move(time),      std::move(range),   std::move(azimuth),
                       std::move(elevation), std::move(ragged), std::move(moments)};
}

Result<SweepData> build_cfradial1_sweep(const SweepSource& source, std::uint64_t index, MomentRowCache& rows,
                                        GridBudget& budget) {
    VORLAN_TRY_ASSIGN(span, checked_sweep(source.layout(), index));
    const auto i = static_cast<std::size_t>(index);
    const std::size_t gates = source.range.size();

    const std::size_t rays = span.end + 1 - span.start;
    VORLAN_TRY(budget.charge_bytes(rays * (sizeof(double) + 2 * sizeof(float)) + gates * sizeof(float),
                                   "coordinates of sweep " + std::to_string(i)));
    // Every sweep copies the attributes of every moment: texts of kilobytes
    // on thousands of sweeps that share one ray.
    VORLAN_TRY(budget.charge_bytes(moment_copy_bytes(source, span), "moments of sweep " + std::to_string(i)));
    SweepData sweep;
    sweep.metadata.sweep_number = static_cast<std::uint32_t>(source.numbers[i]);
    sweep.metadata.fixed_angle = source.fixed_angles[i];
    sweep.metadata.sweep_mode = source.modes[i];
    sweep.coordinates.time = span_of(source.time, span);
    sweep.coordinates.azimuth = span_of(source.azimuth, span);
    sweep.coordinates.elevation = span_of(source.elevation, span);
    sweep.coordinates.range.assign(source.range.begin(), source.range.end());

    for (const MomentSource& moment : source.moments) {
        if (!is_built(moment, span, gates)) continue;
        VORLAN_TRY(budget.charge(rays, gates));
        auto read = read_cfradial1_moment(moment, source, span, rows, budget);
        // Unreadable variables are left out; a grid past the cell bound or a
        // broken ragged index is a fault of the file, not of one variable.
        if (read) {
            sweep.insert_moment(std::move(read).value());
        } else if (read.error().kind == ErrorKind::DataConversion) {
            return read.error();
        }
    }
    return sweep;
}

Result<SweepData> read_cfradial1_sweep(const NcFile& file, std::uint64_t index, GridBudget& budget) {
    return refusals_as_errors([&]() -> Result<SweepData> {
        VORLAN_TRY_ASSIGN(source, read_sweep_source(file, index, budget));
        MomentRowCache rows(budget);
        return build_cfradial1_sweep(source, index, rows, budget);
    });
}

}  // namespace vorlan::cfradial1
