// Volume building: metadata on the calling thread, sweeps on the pool.
#include "backends/nexrad/volume.hpp"

#include <optional>
#include <string>

#include "backends/nexrad/metadata.hpp"
#include "backends/nexrad/padding.hpp"
#include "backends/nexrad/sweep.hpp"
#include "backends/nexrad/sweep_charge.hpp"
#include "util/pool.hpp"

namespace vorlan::nexrad {
namespace {

// Gates the sweep's radials carry, all moments together: about what its
// grids cost to build.
std::size_t gate_count(const DecodedSweep& sweep) {
    std::size_t gates = 0;
    for (const Radial& radial : sweep.radials)
        for (const auto& moment : radial.moments)
            if (moment) gates += moment->gate_count;
    return gates;
}

// Charges every grid of the step, sweep by sweep in sweep order, before any
// is made: a refusal then costs no grid and names the same grid on any
// number of workers. Answers the bins each item is padded onto.
Result<std::vector<std::optional<std::size_t>>> charge_sweeps(std::span<const SweepWork> work,
                                                              IncompleteSweepPolicy policy, GridBudget& budget) {
    std::vector<std::optional<std::size_t>> bins(work.size());
    for (std::size_t i = 0; i < work.size(); ++i) {
        const auto [position, sweep] = work[i];
        if (policy == IncompleteSweepPolicy::Pad && !sweep->is_complete) bins[i] = padded_bins(*sweep);
        VORLAN_TRY(charge_sweep_grids(*sweep, position, bins[i], budget));
    }
    return bins;
}

}  // namespace

Result<std::vector<SweepData>> build_sweeps_parallel(std::span<const SweepWork> work,
                                                     std::span<const ElevationCut> cuts,
                                                     IncompleteSweepPolicy policy, GridBudget& budget) {
    // The largest sweeps first, so that none is left to build alone at the end.
    std::size_t total_gates = 0;
    const auto order = pool::largest_first(work.size(), [&](std::size_t i) {
        const std::size_t gates = gate_count(*work[i].second);
        total_gates += gates;
        return gates;
    });
    const auto spread = pool::spread_for_grid_bytes(total_gates * sizeof(float));
    VORLAN_TRY_ASSIGN(bins, charge_sweeps(work, policy, budget));
    return pool::map_index_started_in<SweepData, RadarError>(order, [&](std::size_t i) -> Result<SweepData> {
        const auto [position, sweep] = work[i];
        const ElevationCut* cut = position < cuts.size() ? &cuts[position] : nullptr;
        VORLAN_TRY_ASSIGN(built, build_sweep(*sweep, position, cut));
        if (bins[i]) pad_incomplete_sweep(built, *bins[i]);
        return built;
    }, spread);
}

Result<VolumeData> build_volume(DecodedVolume volume, std::string_view source, IncompleteSweepPolicy policy,
                                GridBudget& budget) {
    VolumeData built;
    built.metadata = build_metadata(volume, source);

    std::vector<SweepWork> work;
    for (std::size_t position = 0; position < volume.sweeps.size(); ++position) {
        DecodedSweep& sweep = volume.sweeps[position];
        if (policy == IncompleteSweepPolicy::Drop && !sweep.is_complete) continue;
        work.emplace_back(position, &sweep);
    }
    if (policy == IncompleteSweepPolicy::Drop) {
        VolumeMetadata& metadata = built.metadata;
        std::vector<std::string> names;
        std::vector<double> angles;
        for (const auto& [position, sweep] : work) {
            names.push_back("sweep_" + std::to_string(position));
            angles.push_back(metadata.sweep_fixed_angles[position]);
        }
        metadata.sweep_group_names = std::move(names);
        metadata.sweep_fixed_angles = std::move(angles);
    }

    VORLAN_TRY_ASSIGN(sweeps, build_sweeps_parallel(work, volume.vcp.cuts, policy, budget));
    built.sweeps = std::move(sweeps);
    return built;
}

}  // namespace vorlan::nexrad
