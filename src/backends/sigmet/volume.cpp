// Volume building: metadata on the calling thread, sweeps on the pool.
#include "backends/sigmet/volume.hpp"

#include <algorithm>
#include <array>

#include "backends/sigmet/data_types.hpp"
#include "backends/sigmet/metadata.hpp"
#include "backends/sigmet/sweep.hpp"
#include "util/charging_step.hpp"
#include "util/pool.hpp"

namespace vorlan::sigmet {

std::vector<std::uint8_t> present_codes(const RawSweep& sweep) {
    std::array<bool, 256> seen{};
    for (const DataTypeRays& rays : sweep.data_types)
        seen[rays.code] = std::any_of(rays.rays.begin(), rays.rays.end(),
                                      [](const CodedRay& ray) { return ray.content != RayContent::Absent; });
    std::vector<std::uint8_t> codes;
    for (const DataTypeInfo& row : DATA_TYPES)
        if (seen[row.code]) codes.push_back(row.code);
    return codes;
}

Result<VolumeData> build_sigmet_volume(SigmetFile file, std::string_view source, GridBudget& budget) {
    VolumeData volume;
    volume.metadata = build_sigmet_metadata(file, source);
    std::vector<std::vector<std::uint8_t>> codes;
    std::size_t cells = 0;
    for (const RawSweep& sweep : file.sweeps) {
        codes.push_back(present_codes(sweep));
        cells += sweep.slot_count * file.ranges.size() * codes.back().size();
    }
    VORLAN_TRY_ASSIGN(sweeps, run_charging_step(budget, [&] {
                          return pool::map_index<SweepData, RadarError>(
                              file.sweeps.size(),
                              [&](std::size_t i) {
                                  return build_sigmet_sweep(file.sweeps[i], i, file.ray_source, file.ranges,
                                                            file.scan_mode_code, codes[i], budget);
                              },
                              pool::spread_for_grid_bytes(cells * sizeof(float)));
                      }));
    volume.sweeps = std::move(sweeps);
    return volume;
}

}  // namespace vorlan::sigmet
