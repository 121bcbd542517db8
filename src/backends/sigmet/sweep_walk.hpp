// One sweep walked from the record it opens at: its slots filled ray
// position by ray position, and where the next sweep opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "backends/sigmet/raw_sweeps.hpp"
#include "errors.hpp"
#include "util/grid_budget.hpp"

namespace vorlan::sigmet {

// The sweep, or none where the walk ends at its record, and the record after it.
struct WalkedSweep {
    std::optional<RawSweep> sweep;
    std::uint64_t next_record = 0;
};

// Walks sweep `k` (0-based) from `record`, as read_raw_sweeps walks each
// sweep; none where that record's header is cut by the end of the file or
// carries a sweep number neither 0 nor k + 1. Fails as read_raw_sweeps does;
// a refused list is thrown as BudgetRefusal.
Result<WalkedSweep> walk_sweep(std::span<const std::byte> file, const SweepWalkSetup& setup, std::uint32_t k,
                               std::uint64_t record, GridBudget& budget);

}  // namespace vorlan::sigmet
