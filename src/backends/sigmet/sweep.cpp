// Sweep building. A slot without data keeps NaN angles and the sweep start
// as its time, and sorts after every ray with an angle.
#include "backends/sigmet/sweep.hpp"

#include <algorithm>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "backends/common/built_sweep_bytes.hpp"
#include "backends/common/metadata.hpp"
#include "backends/common/ray_order.hpp"
#include "backends/sigmet/data_types.hpp"
#include "backends/sigmet/ray_bins.hpp"
#include "backends/sigmet/task_configuration.hpp"
#include "util/datetime.hpp"
#include "util/grid.hpp"
#include "util/pool.hpp"
#include "util/text.hpp"

namespace vorlan::sigmet {
namespace {

namespace common = backends::common;

// The moment of `info` with its names and units, its grid not yet built.
Result<MomentData> describe_moment(const DataTypeInfo& info) {
    MomentData moment;
    moment.name = std::string(info.moment);
    if (info.units_override) {
        moment.units = std::string(*info.units_override);
    } else {
        const auto* row = common::metadata::lookup_moment_metadata(info.moment);
        if (row == nullptr)
            return RadarError::data_conversion("no CF metadata for ODIM moment " + moment.name + " (IRIS " +
                                               std::string(info.sigmet_name) + ")");
        moment.units = std::string(row->units);
        moment.standard_name = std::string(row->standard_name);
        moment.long_name = std::string(row->long_name);
    }
    moment.fill_value = std::numeric_limits<float>::quiet_NaN();
    moment.scale_factor = 1.0f;
    moment.add_offset = 0.0f;
    return moment;
}

// What the build keeps per slot besides the grids: its time, azimuth and
// elevation, and its place in the ray order.
constexpr std::size_t SLOT_BYTES = sizeof(double) + 2 * sizeof(float) + sizeof(std::size_t);

// Every slot of a sweep, the empty ones past its filled slots too.
struct Slots {
    const RawSweep& sweep;
    const RawRay& operator[](std::size_t slot) const noexcept { return sweep.ray_at(slot); }
};

// The slots in angle order. The empty slots after the filled ones have no
// angle, so they come last in slot order and only the filled ones are sorted.
std::vector<std::size_t> slot_order(const RawSweep& sweep, bool rhi) {
    std::vector<std::size_t> order = common::sort_ray_indices(
        sweep.rays, [rhi](const RawRay& ray) { return rhi ? ray.elevation_deg : ray.azimuth_deg; });
    order.reserve(sweep.slot_count);
    for (std::size_t slot = sweep.rays.size(); slot < sweep.slot_count; ++slot) order.push_back(slot);
    return order;
}

// The data types of `codes` whose moments a sweep builds: of two codes
// sharing a moment name the first listed supplies it.
std::vector<const DataTypeInfo*> supplying_types(std::span<const std::uint8_t> codes) {
    std::vector<const DataTypeInfo*> supplying;
    for (std::uint8_t code : codes) {
        const DataTypeInfo* info = find_data_type(code);
        const auto same_moment = [&](const DataTypeInfo* other) { return other->moment == info->moment; };
        if (info != nullptr && std::none_of(supplying.begin(), supplying.end(), same_moment)) supplying.push_back(info);
    }
    return supplying;
}

// Grid bytes of one build step item. A moment per item left the ten moments
// of a one-sweep volume in two rounds on eight workers, the second of two
// items while the other workers waited; in pieces this size the workers end
// together.
constexpr std::size_t ITEM_GRID_BYTES = std::size_t{256} << 10;

// The pieces of `rays` rows that each grid is built in.
std::size_t row_pieces(std::size_t rays, std::size_t gates) {
    const std::size_t row_bytes = std::max<std::size_t>(1, gates * sizeof(float));
    const std::size_t rows = std::max<std::size_t>(1, ITEM_GRID_BYTES / row_bytes);
    return (rays + rows - 1) / rows;
}

// Rows [first_row, end_row) of `grid`, row r from the rays of `info` at slot
// order[r], through `bins` (of `info`).
void fill_grid_rows(Grid<float>& grid, std::size_t first_row, std::size_t end_row, const RawSweep& sweep,
                    std::span<const std::size_t> order, const DataTypeInfo& info, RayBins bins) {
    const DataTypeRays* rays = sweep.rays_of(info.code);
    common::fill_moment_rows_into(
        grid, order.subspan(first_row, end_row - first_row),
        [&](std::size_t slot, std::span<float> row) -> std::size_t {
            return rays == nullptr ? 0 : bins.write_row(rays->ray_at(slot), sweep.literal_runs, row);
        },
        first_row);
}

}  // namespace

Result<void> charge_sigmet_sweep(const RawSweep& sweep, std::size_t index, std::size_t gates,
                                 std::span<const std::uint8_t> codes, GridBudget& budget) {
    const std::size_t rays = sweep.slot_count;
    if (rays == 0) return RadarError::malformed_record(0, "sweep " + std::to_string(index) + " has no rays");
    // Slots and bins both come from 16-bit header fields: a few kilobytes of
    // file could otherwise ask for gigabytes per moment.
    if (gates != 0 && rays > MAX_HEADER_SIZED_CELLS / gates)
        return RadarError::data_conversion("sweep " + std::to_string(index) + " grid " + format_shape(rays, gates) +
                                           " exceeds " + std::to_string(MAX_HEADER_SIZED_CELLS) + " cells");
    // As the grids: thousands of sweeps of empty slots would otherwise take
    // gigabytes in coordinates alone.
    VORLAN_TRY(budget.charge_bytes(rays * SLOT_BYTES + gates * sizeof(float), "coordinates"));
    const std::vector<const DataTypeInfo*> supplying = supplying_types(codes);
    for (const DataTypeInfo* info : supplying) {
        VORLAN_TRY(describe_moment(*info));
        VORLAN_TRY(budget.charge(rays, gates));
    }
    const std::uint64_t moments = supplying.size() * common::BUILT_MOMENT_BYTES;
    return budget.charge_bytes(common::BUILT_SWEEP_BYTES + sizeof(SigmetSweepAttrs) + moments, "built sweep");
}

Result<SweepData> build_charged_sigmet_sweep(const RawSweep& sweep, const RaySource& source,
                                             std::span<const float> ranges, std::uint16_t scan_mode_code,
                                             std::span<const std::uint8_t> codes) {
    const std::size_t rays = sweep.slot_count;
    const std::vector<const DataTypeInfo*> supplying = supplying_types(codes);
    const bool rhi = scan_mode_code == SCAN_MODE_RHI;
    const std::vector<std::size_t> order = slot_order(sweep, rhi);

    const double t0 = epoch_seconds(sweep.start_time);
    SweepData built;
    built.coordinates = common::gather_ray_coordinates(
        order, Slots{sweep}, [](const RawRay& ray) { return ray.azimuth_deg; },
        [](const RawRay& ray) { return ray.elevation_deg; },
        [t0](const RawRay& ray) { return t0 + static_cast<double>(ray.time_offset_s); });
    built.coordinates.range.assign(ranges.begin(), ranges.end());

    const std::size_t gates = ranges.size();
    std::vector<MomentData> moments;
    for (const DataTypeInfo* info : supplying) {
        VORLAN_TRY_ASSIGN(moment, describe_moment(*info));
        moments.push_back(std::move(moment));
    }
    for (MomentData& moment : moments) moment.data = Grid<float>::uninitialized(rays, gates);
    // Moments of one sweep are built in parallel too, each in pieces of
    // rows: a one-sweep volume would otherwise build on one core. Each piece
    // copies its moment's RayBins, whose making converts all 256 byte values.
    std::vector<RayBins> bins;
    for (const DataTypeInfo* info : supplying) bins.emplace_back(source, *info);
    const std::size_t pieces = row_pieces(rays, gates);
    VORLAN_TRY((pool::for_each_index<RadarError>(
        moments.size() * pieces,
        [&](std::size_t item) -> Result<void> {
            const std::size_t m = item / pieces;
            const std::size_t piece = item % pieces;
            fill_grid_rows(moments[m].data, piece * rays / pieces, (piece + 1) * rays / pieces, sweep, order,
                           *supplying[m], bins[m]);
            return Ok{};
        },
        pool::spread_for_grid_bytes(rays * gates * moments.size() * sizeof(float)))));
    for (MomentData& moment : moments) built.insert_moment(std::move(moment));

    SweepMetadata& metadata = built.metadata;
    metadata.sweep_number = sweep.index;
    metadata.fixed_angle = sweep.fixed_angle_deg;
    metadata.sweep_mode = rhi ? SweepMode::ElevationSurveillance : SweepMode::AzimuthSurveillance;
    metadata.is_complete = true;
    metadata.sigmet_attrs = SigmetSweepAttrs{rhi ? "rhi" : "azimuth_surveillance", sweep.fixed_angle_deg};
    return built;
}

Result<SweepData> build_sigmet_sweep(const RawSweep& sweep, std::size_t index, const RaySource& source,
                                     std::span<const float> ranges, std::uint16_t scan_mode_code,
                                     std::span<const std::uint8_t> codes, GridBudget& budget) {
    VORLAN_TRY(charge_sigmet_sweep(sweep, index, ranges.size(), codes, budget));
    return build_charged_sigmet_sweep(sweep, source, ranges, scan_mode_code, codes);
}

}  // namespace vorlan::sigmet
