// The NEXRAD Level II backend behind the common interface.
#pragma once

#include "backends/common/backend.hpp"

namespace vorlan::nexrad {

// "nexrad_level2". Holds no state; read and read_bytes keep every sweep.
class Level2Backend final : public backends::common::Backend {
public:
    std::string_view name() const noexcept override;
    std::string_view description() const noexcept override;
    std::span<const std::string_view> extensions() const noexcept override;
    Result<VolumeMetadata> scan(const std::string& path) const override;
    // Sweep `index` among all decoded sweeps, built as it is (no policy).
    Result<SweepData> read_sweep(const std::string& path, std::uint64_t index) const override;
    Result<VolumeData> read(const std::string& path) const override;
    bool sniff(const std::string& path) const override;
    bool sniff_bytes(std::span<const std::byte> head) const override;
    Result<VolumeData> read_bytes(std::vector<std::byte> bytes) const override;
};

}  // namespace vorlan::nexrad
