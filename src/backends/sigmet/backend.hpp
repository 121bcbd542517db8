// The SIGMET/IRIS RAW backend behind the common interface.
#pragma once

#include "backends/common/backend.hpp"
#include "backends/common/sniff.hpp"

namespace vorlan::sigmet {

// Extensions "raw", "iris"; magics 17 00 and 1B 00 (structure identifiers 23
// and 27, little-endian).
extern const backends::common::SniffSpec SIGMET_SNIFF_SPEC;

// "sigmet". Holds no state; every operation parses the whole file afresh.
class SigmetBackend final : public backends::common::Backend {
public:
    std::string_view name() const noexcept override;
    std::string_view description() const noexcept override;
    std::span<const std::string_view> extensions() const noexcept override;
    Result<VolumeMetadata> scan(const std::string& path) const override;
    // Sweep `index` with the moments of the codes present in that sweep alone.
    Result<SweepData> read_sweep(const std::string& path, std::uint64_t index) const override;
    Result<VolumeData> read(const std::string& path) const override;
    bool sniff(const std::string& path) const override;
    // Yes when the first two bytes, little-endian, are 23 or 27.
    bool sniff_bytes(std::span<const std::byte> head) const override;
    Result<VolumeData> read_bytes(std::vector<std::byte> bytes) const override;
};

}  // namespace vorlan::sigmet
