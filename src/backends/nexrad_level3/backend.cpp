// Level III backend operations: a whole-file read, then one decode.
#include "backends/nexrad_level3/backend.hpp"

#include "backends/nexrad_level3/decode/volume.hpp"
#include "backends/nexrad_level3/sniff.hpp"
#include "util/read_file.hpp"

namespace vorlan::nexrad_level3 {

std::string_view Level3Backend::name() const noexcept { return "nexrad_level3"; }

std::string_view Level3Backend::description() const noexcept {
    return "NEXRAD Level 3 (NIDS) digital radial products";
}

// Shares its extension list with the spec the path sniffer uses.
std::span<const std::string_view> Level3Backend::extensions() const noexcept { return LEVEL3_SNIFF_SPEC.extensions; }

// There is no header-only path: the whole file is read and decoded, then only the metadata is
// kept.
Result<VolumeMetadata> Level3Backend::scan(const std::string& path) const {
    VORLAN_TRY_ASSIGN(volume, read(path));
    return std::move(volume.metadata);
}

// The index is checked before any I/O. The front sweep is returned, so this relies on a successful
// decode holding at least one sweep.
Result<SweepData> Level3Backend::read_sweep(const std::string& path, std::uint64_t index) const {
    if (index != 0) return RadarError::invalid_sweep_index(index);
    VORLAN_TRY_ASSIGN(volume, read(path));
    return std::move(volume.sweeps.front());
}

// Reads the whole file into memory and decodes it in one call; a read error returns before
// decoding.
Result<VolumeData> Level3Backend::read(const std::string& path) const {
    VORLAN_TRY_ASSIGN(bytes, read_whole_file(path));
    return decode_level3(bytes);
}

// Path sniffing uses the same spec as extensions(), while sniff_bytes judges only the given head.
bool Level3Backend::sniff(const std::string& path) const { return sniff_path(path, LEVEL3_SNIFF_SPEC); }

bool Level3Backend::sniff_bytes(std::span<const std::byte> head) const { return sniff_level3(head); }

// The buffer goes when the call returns.
Result<VolumeData> Level3Backend::read_bytes(std::vector<std::byte> bytes) const { return decode_level3(bytes); }

}  // namespace vorlan::nexrad_level3
