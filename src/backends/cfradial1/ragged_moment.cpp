// Ragged moments scattered into the rays x gates grid.
#include "backends/cfradial1/ragged_moment.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace vorlan::cfradial1 {
namespace {

// One ray's gates along n_points: the first index and how many follow.
struct PointSpan {
    std::size_t first = 0;
    std::size_t count = 0;
};

// Checks ray r's entry against the variable and the grid; the points it
// covers on success.
Result<PointSpan> ray_points(const RaggedLayout& layout, std::size_t r, std::size_t points, std::size_t gates,
                             const std::string& name) {
    // Used only to label the error messages.
    const std::string ray = "ray " + std::to_string(r);
    // The index lists cover every ray of the file. A ray beyond either list, including when the
    // two lists differ in length, is refused rather than read out of bounds.
    if (r >= layout.ray_start_index.size() || r >= layout.ray_n_gates.size())
        return RadarError::data_conversion("ray_start_index and ray_n_gates of " + name + " have no entry for " + ray);
    const std::int64_t first = layout.ray_start_index[r];
    const std::int64_t count = layout.ray_n_gates[r];
    // Negatives are refused before the unsigned casts below, which would turn them into huge
    // values.
    if (first < 0 || count < 0)
        return RadarError::data_conversion("ray_start_index " + std::to_string(first) + " and ray_n_gates " +
                                           std::to_string(count) + " of " + ray + " of " + name + " are negative");
    if (static_cast<std::uint64_t>(count) > gates)
        return RadarError::data_conversion("ray_n_gates " + std::to_string(count) + " of " + ray + " of " + name +
                                           " exceeds the " + std::to_string(gates) + " gates of range");
    // Both values are int32 widened to int64, so their sum cannot overflow. For example, first 90
    // and count 20 against 100 points reach 110, which is refused.
    if (static_cast<std::uint64_t>(first + count) > points)
        return RadarError::data_conversion("ray_start_index " + std::to_string(first) + " and ray_n_gates " +
                                           std::to_string(count) + " of " + ray + " of " + name + " run past its " +
                                           std::to_string(points) + " points");
    return PointSpan{static_cast<std::size_t>(first), static_cast<std::size_t>(count)};
}

}  // namespace

Result<std::optional<RaggedLayout>> read_ragged_layout(const NcFile& file, GridBudget& budget) {
    VORLAN_TRY_ASSIGN(points, find_dimension(file, "n_points"));
    VORLAN_TRY_ASSIGN(starts, find_variable(file, "ray_start_index"));
    VORLAN_TRY_ASSIGN(counts, find_variable(file, "ray_n_gates"));
    // All three are required; if any is absent, the file has no ragged layout and its moments are
    // read as two-dimensional.
    if (!points || !starts || !counts) return std::optional<RaggedLayout>{};
    VORLAN_TRY_ASSIGN(start_values, read_i32_vector(file, "ray_start_index", budget));
    VORLAN_TRY_ASSIGN(count_values, read_i32_vector(file, "ray_n_gates", budget));
    return std::optional<RaggedLayout>(RaggedLayout{*points, std::move(start_values), std::move(count_values)});
}

Result<Grid<float>> read_cfradial1_ragged_grid(const Variable& variable, const RaggedLayout& layout,
                                               std::size_t start, std::size_t end, std::size_t gates,
                                               GridBudget& budget) {
    const std::string& name = variable.name;
    // A ragged variable has the single n_points dimension, so its first length is the number of
    // stored points.
    const std::size_t points = variable.lengths.at(0);
    const std::size_t rays = end + 1 - start;
    const std::array<std::size_t, 2> grid_shape{rays, gates};
    // The bound applies to the rays x gates grid, not to the points the variable declares.
    VORLAN_TRY(bounded_value_count(variable, grid_shape));

    // One read over the points the sweep's rays cover, usually contiguous.
    auto spans = charged_vector<PointSpan>(budget, "ragged ray spans");
    spans.reserve(rays);
    // lowest starts at the largest size_t and highest at 0. After the loop, highest 0 means no ray
    // holds a gate.
    std::size_t lowest = std::numeric_limits<std::size_t>::max(), highest = 0;
    // The rays != 0 test ends the loop at once for an empty span.
    for (std::size_t r = start; r <= end && rays != 0; ++r) {
        VORLAN_TRY_ASSIGN(span, ray_points(layout, r, points, gates, name));
        spans.push_back(span);
        if (span.count == 0) continue;
        lowest = std::min(lowest, span.first);
        highest = std::max(highest, span.first + span.count);
    }
    // Prefilled with NaN, so each cell past a ray's own gate count stays NaN.
    Grid<float> grid(rays, gates, std::numeric_limits<float>::quiet_NaN());
    // Every ray is empty, so the all-NaN grid is returned without any read.
    if (highest == 0) return grid;
    // Rays far apart along n_points would read every point between them, as
    // many as the dimension claims whatever the file holds: each is then
    // read on its own, into its row.
    if (highest - lowest > grid.size()) {
        for (std::size_t r = 0; r < rays; ++r) {
            if (spans[r].count == 0) continue;
            const std::array<std::size_t, 1> first{spans[r].first};
            const std::array<std::size_t, 1> count{spans[r].count};
            // Each read writes the ray's first `count` cells of its row.
            VORLAN_TRY(read_slab(variable, first, count, grid.row(r)));
        }
        return grid;
    }
    // Reached only when highest - lowest is at most grid.size(), so the charged list never holds
    // more values than the grid has cells.
    const std::array<std::size_t, 1> first{lowest};
    const std::array<std::size_t, 1> count{highest - lowest};
    auto values = charged_vector<float>(budget, "ragged points");
    values.resize(highest - lowest);
    VORLAN_TRY(read_slab(variable, first, count, values.data()));
    for (std::size_t r = 0; r < rays; ++r)
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(spans[r].first - lowest), spans[r].count,
                    grid.row(r));
    return grid;
}

}  // namespace vorlan::cfradial1
