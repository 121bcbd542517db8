// Volume building: metadata on the calling thread, sweeps on the pool.
#include "backends/nexrad/volume.hpp"

#include <string>

#include "backends/nexrad/metadata.hpp"
#include "backends/nexrad/padding.hpp"
#include "backends/nexrad/sweep.hpp"
#include "util/pool.hpp"

namespace vorlan::nexrad {
namespace {

// The first 0.5- or 1-degree spacing code in file order, else 0.
std::uint8_t first_spacing_code(const DecodedSweep& sweep) {
    for (const Radial& radial : sweep.radials)
        if (radial.azimuth_spacing == 1 || radial.azimuth_spacing == 2) return radial.azimuth_spacing;
    return 0;
}

}  // namespace

Result<std::vector<SweepData>> build_sweeps_parallel(std::span<const SweepWork> work,
                                                     std::span<const ElevationCut> cuts,
                                                     IncompleteSweepPolicy policy, GridBudget& budget) {
    return pool::map_index<SweepData, RadarError>(work.size(), [&](std::size_t i) -> Result<SweepData> {
        const auto [position, sweep] = work[i];
        const ElevationCut* cut = position < cuts.size() ? &cuts[position] : nullptr;
        VORLAN_TRY_ASSIGN(built, build_sweep(*sweep, position, cut, budget));
        if (policy == IncompleteSweepPolicy::Pad && !sweep->is_complete)
            VORLAN_TRY(pad_incomplete_sweep(built, first_spacing_code(*sweep), budget));
        std::vector<Radial>().swap(sweep->radials);
        return built;
    });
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
