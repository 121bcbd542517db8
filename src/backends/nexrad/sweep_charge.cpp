// Sweep grid charges: rays x range cells per moment, the range axis and the
// rays' coordinates, then bins x cells, then what a built sweep keeps
// whatever its size.
#include "backends/nexrad/sweep_charge.hpp"

#include "backends/common/built_sweep_bytes.hpp"
#include "backends/nexrad/range_axis.hpp"
#include "backends/nexrad/sweep.hpp"

namespace vorlan::nexrad {
namespace {

namespace common = backends::common;

// A ray's (or padded bin's) time, azimuth and elevation.
constexpr std::uint64_t PADDED_BIN_BYTES = sizeof(double) + 2 * sizeof(float);
// Beside them, while the sweep is built, its place in the azimuth order and
// room in the stable sort's buffer.
constexpr std::uint64_t RAY_BYTES = PADDED_BIN_BYTES + 2 * sizeof(std::size_t);
// A range cell's range, and where each moment's gates land on it while the
// sweep is built: as large as a one-ray grid.
constexpr std::uint64_t range_axis_bytes(std::size_t cells, std::size_t moments) {
    return std::uint64_t{cells} * sizeof(float) * (1 + moments);
}
// Beside the common part, the attributes and time range the volume's
// metadata keeps of each sweep.
constexpr std::uint64_t BUILT_SWEEP_BYTES =
    common::BUILT_SWEEP_BYTES + sizeof(NexradSweepAttrs) + sizeof(SweepTimeRange);

}  // namespace

std::uint64_t built_sweep_bytes(std::size_t moments) noexcept {
    return BUILT_SWEEP_BYTES + moments * common::BUILT_MOMENT_BYTES;
}

Result<void> charge_sweep_grids(const DecodedSweep& sweep, std::size_t sweep_index,
                                std::optional<std::size_t> padded_bins, GridBudget& budget) {
    VORLAN_TRY_ASSIGN(present, sweep_moments(sweep, sweep_index));
    const std::size_t cells = range_axis_cells(present);
    for (std::size_t m = 0; m < present.size(); ++m) VORLAN_TRY(budget.charge(sweep.radials.size(), cells));
    VORLAN_TRY(budget.charge_bytes(range_axis_bytes(cells, present.size()), "range axis"));
    VORLAN_TRY(budget.charge_bytes(sweep.radials.size() * RAY_BYTES, "coordinates"));
    if (padded_bins) {
        for (std::size_t m = 0; m < present.size(); ++m) VORLAN_TRY(budget.charge(*padded_bins, cells));
        VORLAN_TRY(budget.charge_bytes(*padded_bins * PADDED_BIN_BYTES, "coordinates"));
    }
    return budget.charge_bytes(built_sweep_bytes(present.size()), "built sweep");
}

}  // namespace vorlan::nexrad
