// Sweep grid charges: rays x range cells per moment, then bins x cells, then
// what a built sweep keeps whatever its size.
#include "backends/nexrad/sweep_charge.hpp"

#include "backends/nexrad/range_axis.hpp"
#include "backends/nexrad/sweep.hpp"

namespace vorlan::nexrad {
namespace {

// The least heap block, its header included.
constexpr std::uint64_t HEAP_BLOCK_BYTES = 32;
// A padded bin's time, azimuth and elevation.
constexpr std::uint64_t PADDED_BIN_BYTES = sizeof(double) + 2 * sizeof(float);
// A built sweep, twice (the built list and the volume handed to Python hold
// it while it moves), its four coordinate lists' blocks, and the name, fixed
// angle, attributes and time range its volume's metadata keeps of it.
constexpr std::uint64_t BUILT_SWEEP_BYTES = 2 * sizeof(SweepData) + 4 * HEAP_BLOCK_BYTES + sizeof(std::string) +
                                            sizeof(double) + sizeof(NexradSweepAttrs) + sizeof(SweepTimeRange);
// A moment in its sweep's map: the moment, its key, the node's link and hash,
// a bucket, and the blocks of its grid and raw levels.
constexpr std::uint64_t BUILT_MOMENT_BYTES = sizeof(MomentData) + sizeof(std::string) + 3 * sizeof(void*) +
                                             2 * HEAP_BLOCK_BYTES;

}  // namespace

Result<void> charge_sweep_grids(const DecodedSweep& sweep, std::size_t sweep_index,
                                std::optional<std::size_t> padded_bins, GridBudget& budget) {
    VORLAN_TRY_ASSIGN(present, sweep_moments(sweep, sweep_index));
    const std::size_t cells = range_axis_cells(present);
    for (std::size_t m = 0; m < present.size(); ++m) VORLAN_TRY(budget.charge(sweep.radials.size(), cells));
    if (padded_bins) {
        for (std::size_t m = 0; m < present.size(); ++m) VORLAN_TRY(budget.charge(*padded_bins, cells));
        VORLAN_TRY(budget.charge_bytes(*padded_bins * PADDED_BIN_BYTES, "coordinates"));
    }
    return budget.charge_bytes(BUILT_SWEEP_BYTES + present.size() * BUILT_MOMENT_BYTES, "built sweep");
}

}  // namespace vorlan::nexrad
