// The CfRadial1 (netCDF) backend behind the common interface.
#pragma once

#include "backends/common/backend.hpp"

namespace vorlan::cfradial1 {

// "cfradial1". Holds no state; reads go through the netCDF library, so
// in-memory input is refused.
class CfRadial1Backend final : public backends::common::Backend {
public:
    std::string_view name() const noexcept override;
    std::string_view description() const noexcept override;
    std::span<const std::string_view> extensions() const noexcept override;
    Result<VolumeMetadata> scan(const std::string& path) const override;
    Result<SweepData> read_sweep(const std::string& path, std::uint64_t index) const override;
    // The metadata and then every sweep, one per sweep_number value.
    Result<VolumeData> read(const std::string& path) const override;
    // Only the extension, exactly "nc", "nc4" or "netcdf"; never opens the file.
    bool sniff(const std::string& path) const override;
    // The HDF5 signature, or "CDF" with version byte 1 or 2.
    bool sniff_bytes(std::span<const std::byte> head) const override;
    // Always Unsupported.
    Result<VolumeData> read_bytes(std::vector<std::byte> bytes) const override;
};

}  // namespace vorlan::cfradial1
