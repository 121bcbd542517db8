// Level II backend operations.
#include "backends/nexrad/backend.hpp"

#include <array>

#include "backends/nexrad/decode/volume.hpp"
#include "backends/nexrad/level2.hpp"
#include "backends/nexrad/metadata.hpp"
#include "backends/nexrad/sniff.hpp"
#include "backends/nexrad/sweep.hpp"
#include "backends/nexrad/sweep_charge.hpp"
#include "util/read_file.hpp"

namespace vorlan::nexrad {

std::string_view Level2Backend::name() const noexcept { return "nexrad_level2"; }

std::string_view Level2Backend::description() const noexcept { return "NOAA NEXRAD Level II (Archive II / AR2V)"; }

std::span<const std::string_view> Level2Backend::extensions() const noexcept { return LEVEL2_SNIFF_SPEC.extensions; }

Result<VolumeMetadata> Level2Backend::scan(const std::string& path) const { return scan_level2_file(path); }

// The file is read whole, and the budget is sized from RADAR_GRID_BOUND and the file's length.
// Every sweep is decoded against that one budget before the index is looked at.
Result<SweepData> Level2Backend::read_sweep(const std::string& path, std::uint64_t index) const {
    VORLAN_TRY_ASSIGN(bytes, read_whole_file(path));
    GridBudget budget(RADAR_GRID_BOUND, bytes.size());
    VORLAN_TRY_ASSIGN(decoded, decode_archive(bytes, budget));
    // The index is checked while it is still 64-bit, so an index too large for size_t is refused
    // before the cast below could wrap it.
    if (index >= decoded.sweeps.size()) return RadarError::invalid_sweep_index(index);
    const auto position = static_cast<std::size_t>(index);
    // Only the chosen sweep's grids are charged, to the same budget the decode used. A refusal
    // returns before build_sweep runs.
    VORLAN_TRY(charge_sweep_grids(decoded.sweeps[position], position, std::nullopt, budget));
    return build_sweep(decoded.sweeps[position], position, cut_for_sweep(decoded.vcp, position));
}

Result<VolumeData> Level2Backend::read(const std::string& path) const {
    // IncompleteSweepPolicy::Keep: sweeps that are not whole still appear in the volume.
    return read_level2_file(path, IncompleteSweepPolicy::Keep);
}

bool Level2Backend::sniff(const std::string& path) const { return sniff_path(path, LEVEL2_SNIFF_SPEC); }

bool Level2Backend::sniff_bytes(std::span<const std::byte> head) const { return sniff_level2_bytes(head); }

Result<VolumeData> Level2Backend::read_bytes(std::vector<std::byte> bytes) const {
    return read_level2_bytes(std::move(bytes), IncompleteSweepPolicy::Keep);
}

}  // namespace vorlan::nexrad
