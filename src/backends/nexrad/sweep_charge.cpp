// Sweep grid charges: rays x range cells per moment, then bins x cells.
#include "backends/nexrad/sweep_charge.hpp"

#include "backends/nexrad/range_axis.hpp"
#include "backends/nexrad/sweep.hpp"

namespace vorlan::nexrad {

Result<void> charge_sweep_grids(const DecodedSweep& sweep, std::size_t sweep_index,
                                std::optional<std::size_t> padded_bins, GridBudget& budget) {
    VORLAN_TRY_ASSIGN(present, sweep_moments(sweep, sweep_index));
    const std::size_t cells = range_axis_cells(present);
    for (std::size_t m = 0; m < present.size(); ++m) VORLAN_TRY(budget.charge(sweep.radials.size(), cells));
    if (!padded_bins) return Ok{};
    for (std::size_t m = 0; m < present.size(); ++m) VORLAN_TRY(budget.charge(*padded_bins, cells));
    return Ok{};
}

}  // namespace vorlan::nexrad
