// A decoded Level II volume to the shared volume record under an
// incomplete-sweep policy, sweeps built in parallel.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "backends/nexrad/decode/messages/msg5.hpp"
#include "backends/nexrad/decode/volume.hpp"
#include "backends/nexrad/incomplete_sweep_policy.hpp"
#include "errors.hpp"
#include "records.hpp"
#include "util/grid_budget.hpp"

namespace vorlan::nexrad {

// The volume: build_metadata with `source`, then the sweeps the policy keeps,
// built on the worker pool. Under Drop the partial sweeps are left out and
// sweep_group_names / sweep_fixed_angles list only the kept ones (names keep
// each sweep's position); every other metadata field still describes all
// decoded sweeps. A sweep that cannot be built fails the volume, as does a
// grid that `budget` refuses.
Result<VolumeData> build_volume(DecodedVolume volume, std::string_view source, IncompleteSweepPolicy policy,
                                GridBudget& budget);

// One work item: a sweep's position among all decoded sweeps and the sweep.
using SweepWork = std::pair<std::size_t, const DecodedSweep*>;

// build_sweep of each item (with cut `position` of `cuts` when there is
// one), then, under Pad, padding of each partial sweep; results in item
// order, or the error a single worker meets first. Every grid is charged to
// `budget` before the first is made.
Result<std::vector<SweepData>> build_sweeps_parallel(std::span<const SweepWork> work,
                                                     std::span<const ElevationCut> cuts,
                                                     IncompleteSweepPolicy policy, GridBudget& budget);

}  // namespace vorlan::nexrad
