// The NEXRAD Level III backend behind the common interface.
#pragma once

#include "backends/common/backend.hpp"

namespace vorlan::nexrad_level3 {

// "nexrad_level3". Holds no state; every read decodes the one product of a
// file or buffer on the calling thread (std::bad_alloc when memory runs out).
class Level3Backend final : public backends::common::Backend {
public:
    std::string_view name() const noexcept override;
    std::string_view description() const noexcept override;
    // Empty: a product is never recognised by its name.
    std::span<const std::string_view> extensions() const noexcept override;
    Result<VolumeMetadata> scan(const std::string& path) const override;
    // Index 0 only; any other fails with InvalidSweepIndex before the file is read.
    Result<SweepData> read_sweep(const std::string& path, std::uint64_t index) const override;
    Result<VolumeData> read(const std::string& path) const override;
    bool sniff(const std::string& path) const override;
    bool sniff_bytes(std::span<const std::byte> head) const override;
    Result<VolumeData> read_bytes(std::vector<std::byte> bytes) const override;
};

}  // namespace vorlan::nexrad_level3
