// CfRadial1 backend operations: each opens the file, reads and closes it.
#include "backends/cfradial1/backend.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "backends/cfradial1/metadata.hpp"
#include "backends/cfradial1/nc_file.hpp"
#include "backends/cfradial1/sweep.hpp"
#include "backends/cfradial1/sweep_layout.hpp"
#include "backends/common/built_sweep_bytes.hpp"
#include "util/charged_allocator.hpp"
#include "util/file_name.hpp"

namespace vorlan::cfradial1 {
namespace {

using namespace std::string_view_literals;

constexpr std::array<std::string_view, 3> EXTENSIONS = {"nc", "nc4", "netcdf"};
constexpr std::string_view HDF5_SIGNATURE = "\x89HDF\r\n\x1a\n"sv;

bool starts_with(std::span<const std::byte> head, std::string_view prefix) {
    return head.size() >= prefix.size() && std::memcmp(head.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::string_view CfRadial1Backend::name() const noexcept { return "cfradial1"; }

std::string_view CfRadial1Backend::description() const noexcept { return "CF/Radial NetCDF format (version 1)"; }

std::span<const std::string_view> CfRadial1Backend::extensions() const noexcept { return EXTENSIONS; }

// The scan checks every sweep's layout as the read does, so that a file the
// read refuses for it is refused by the scan too.
Result<VolumeMetadata> CfRadial1Backend::scan(const std::string& path) const {
    VORLAN_TRY_ASSIGN(file, NcFile::open(path));
    GridBudget budget(CFRADIAL1_GRID_BOUND, file.size_bytes());
    return refusals_as_errors([&]() -> Result<VolumeMetadata> {
        VORLAN_TRY_ASSIGN(metadata, read_cfradial1_metadata(file, budget));
        VORLAN_TRY(check_sweep_layouts(file, metadata.sweep_group_names.size(), metadata.sweep_fixed_angles.size(),
                                       budget));
        return metadata;
    });
}

Result<SweepData> CfRadial1Backend::read_sweep(const std::string& path, std::uint64_t index) const {
    VORLAN_TRY_ASSIGN(file, NcFile::open(path));
    GridBudget budget(CFRADIAL1_GRID_BOUND, file.size_bytes());
    return read_cfradial1_sweep(file, index, budget);
}

Result<VolumeData> CfRadial1Backend::read(const std::string& path) const {
    VORLAN_TRY_ASSIGN(file, NcFile::open(path));
    GridBudget budget(CFRADIAL1_GRID_BOUND, file.size_bytes());
    return refusals_as_errors([&]() -> Result<VolumeData> {
        VORLAN_TRY_ASSIGN(metadata, read_cfradial1_metadata(file, budget));
        VolumeData volume;
        const std::size_t count = metadata.sweep_group_names.size();
        // The model's list, which cannot charge where it grows, with what
        // each of its sweeps keeps whatever its size.
        VORLAN_TRY(budget.charge_bytes(count * backends::common::BUILT_SWEEP_BYTES, "sweep records"));
        volume.sweeps.reserve(count);
        // The sweep and ray variables and the moment list are the same for
        // every sweep: read once, they cost a file of many small sweeps no
        // more than one of a few large ones.
        if (count != 0) {
            VORLAN_TRY_ASSIGN(source, read_sweep_source(file, 0, budget));
            MomentRowCache rows(budget);
            for (std::size_t i = 0; i < count; ++i) {
                VORLAN_TRY_ASSIGN(sweep, build_cfradial1_sweep(source, i, rows, budget));
                volume.sweeps.push_back(std::move(sweep));
            }
        }
        volume.metadata = std::move(metadata);
        return volume;
    });
}

bool CfRadial1Backend::sniff(const std::string& path) const {
    const auto extension = extension_of(path);
    return extension && std::find(EXTENSIONS.begin(), EXTENSIONS.end(), *extension) != EXTENSIONS.end();
}

bool CfRadial1Backend::sniff_bytes(std::span<const std::byte> head) const {
    if (starts_with(head, HDF5_SIGNATURE)) return true;
    return starts_with(head, "CDF\x01"sv) || starts_with(head, "CDF\x02"sv);
}

Result<VolumeData> CfRadial1Backend::read_bytes(std::vector<std::byte> bytes) const {
    bytes = {};
    return RadarError::unsupported(std::string(name()) + ": in-memory bytes input not supported");
}

}  // namespace vorlan::cfradial1
