// Volume building: metadata on the calling thread, sweeps on the pool.
#include "backends/sigmet/volume.hpp"

#include <algorithm>
#include <array>

#include "backends/sigmet/data_types.hpp"
#include "backends/sigmet/metadata.hpp"
#include "backends/sigmet/sweep.hpp"
#include "util/pool.hpp"

namespace vorlan::sigmet {

std::vector<std::uint8_t> present_codes(const RawSweep& sweep) {
    std::array<bool, 256> seen{};
    for (const DataTypeRays& rays : sweep.data_types) seen[rays.code] = rays.delivered;
    std::vector<std::uint8_t> codes;
    for (const DataTypeInfo& row : DATA_TYPES)
        if (seen[row.code]) codes.push_back(row.code);
    return codes;
}

Result<VolumeData> build_sigmet_volume(SigmetFile file, std::string_view source, GridBudget& budget) {
    VolumeData volume;
    volume.metadata = build_sigmet_metadata(file, source);
    // Every sweep's size is known: charged in sweep order before any is
    // built, the step is refused as on one worker, and before it allocates.
    std::size_t cells = 0;
    for (std::size_t i = 0; i < file.sweeps.size(); ++i) {
        const RawSweep& sweep = file.sweeps[i];
        const std::vector<std::uint8_t> codes = present_codes(sweep);
        VORLAN_TRY(charge_sigmet_sweep(sweep, i, file.ranges.size(), codes, budget));
        cells += sweep.slot_count * file.ranges.size() * codes.size();
    }
    VORLAN_TRY_ASSIGN(sweeps, (pool::map_index<SweepData, RadarError>(
                                  file.sweeps.size(),
                                  [&](std::size_t i) {
                                      return build_charged_sigmet_sweep(file.sweeps[i], file.ray_source, file.ranges,
                                                                        file.scan_mode_code,
                                                                        present_codes(file.sweeps[i]));
                                  },
                                  pool::spread_for_grid_bytes(cells * sizeof(float)))));
    volume.sweeps = std::move(sweeps);
    return volume;
}

}  // namespace vorlan::sigmet
