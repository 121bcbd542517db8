// Range axis construction. Ranges are float32 products and sums, each rounded
// on its own (the build forbids FMA contraction), so they match gate i at
// i * step + first exactly.
#include "backends/nexrad/range_axis.hpp"

#include <algorithm>
#include <cmath>

namespace vorlan::nexrad {
namespace {

// No moment carries more gates than a 16-bit count.
constexpr double MAX_CELLS = 65535.0;
// A merged axis places gates, it does not multiply them: a legacy 1 km gate
// fills four 250 m cells, and twice that is the most allowed. Without this
// bound one large spacing in a header stretches every sweep's axis to the
// 16-bit cap.
constexpr double MAX_CELLS_PER_GATE = 8.0;

struct GeometryM {
    float first_m;
    float step_m;
    std::uint16_t gates;
};

GeometryM metres(const PresentMoment& moment) {
    return {static_cast<float>(moment.first_gate_km) * 1000.0f, static_cast<float>(moment.gate_interval_km) * 1000.0f,
            moment.gate_count};
}

std::vector<float> axis(std::size_t cells, float first_m, float step_m) {
    std::vector<float> range(cells);
    for (std::size_t i = 0; i < cells; ++i) range[i] = static_cast<float>(i) * step_m + first_m;
    return range;
}

// Where the axis starts, its step and its length; by gate index, or merged
// over every moment's gates.
struct AxisShape {
    float first_m;
    float step_m;
    std::size_t cells;
    bool by_gate_index;
};

// Gate i in cell i, on the axis of the moment with most gates.
AxisShape by_gate_index(std::span<const PresentMoment> moments) {
    std::size_t reference = 0;
    for (std::size_t m = 1; m < moments.size(); ++m)
        if (moments[m].gate_count >= moments[reference].gate_count) reference = m;
    const GeometryM geometry = metres(moments[reference]);
    return {geometry.first_m, geometry.step_m, geometry.gates, true};
}

AxisShape axis_shape(std::span<const PresentMoment> moments) {
    // Moments without gates take no part in the geometry.
    std::vector<GeometryM> geometries;
    for (const PresentMoment& moment : moments)
        if (moment.gate_count > 0) geometries.push_back(metres(moment));
    const bool uniform = std::all_of(geometries.begin(), geometries.end(), [&](const GeometryM& g) {
        return g.first_m == geometries.front().first_m && g.step_m == geometries.front().step_m;
    });
    if (uniform) return by_gate_index(moments);

    float first_m = geometries.front().first_m;
    float step_m = geometries.front().step_m;
    double last_m = -INFINITY;
    double most_gates = 0.0;
    for (const GeometryM& g : geometries) {
        if (!(g.step_m > 0.0f)) return by_gate_index(moments);
        first_m = std::min(first_m, g.first_m);
        step_m = std::min(step_m, g.step_m);
        last_m = std::max(last_m, static_cast<double>(g.first_m) + (g.gates - 1.0) * static_cast<double>(g.step_m));
        most_gates = std::max(most_gates, static_cast<double>(g.gates));
    }
    const double cells = std::floor((last_m - first_m) / step_m + 0.5) + 1.0;
    if (!(cells <= MAX_CELLS && cells <= MAX_CELLS_PER_GATE * most_gates)) return by_gate_index(moments);
    return {first_m, step_m, static_cast<std::size_t>(cells), false};
}

}  // namespace

RangeAxis build_range_axis(std::span<const PresentMoment> moments) {
    const AxisShape shape = axis_shape(moments);
    RangeAxis result{axis(shape.cells, shape.first_m, shape.step_m), {}};
    for (const PresentMoment& moment : moments) {
        std::vector<std::int32_t> gates(shape.cells, NO_GATE);
        if (shape.by_gate_index) {
            for (std::int32_t i = 0; i < static_cast<std::int32_t>(moment.gate_count); ++i) gates[i] = i;
        } else {
            const GeometryM g = metres(moment);
            for (std::size_t cell = 0; g.gates > 0 && cell < gates.size(); ++cell) {
                // Nearest gate centre; outside the moment's gates the cell stays empty.
                const double k = std::floor((result.range_m[cell] - static_cast<double>(g.first_m)) / g.step_m + 0.5);
                if (k >= 0.0 && k < g.gates) gates[cell] = static_cast<std::int32_t>(k);
            }
        }
        result.gate_of_cell.push_back(std::move(gates));
    }
    return result;
}

std::size_t range_axis_cells(std::span<const PresentMoment> moments) { return axis_shape(moments).cells; }

}  // namespace vorlan::nexrad
