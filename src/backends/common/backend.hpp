// The interface every radar format implements. A backend holds no data, so
// one object may serve any number of calls from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../../errors.hpp"
#include "../../records.hpp"

namespace vorlan::backends::common {

class Backend {
public:
    virtual ~Backend() = default;

    // Short name, e.g. "nexrad_level2".
    virtual std::string_view name() const noexcept = 0;
    // One line describing the format.
    virtual std::string_view description() const noexcept = 0;
    // File-name extensions the backend claims (may be empty).
    virtual std::span<const std::string_view> extensions() const noexcept = 0;
    // The volume metadata of the file at `path`.
    virtual Result<VolumeMetadata> scan(const std::string& path) const = 0;
    // Sweep `index` (0-based position) of the file; InvalidSweepIndex when
    // the file has no such sweep.
    virtual Result<SweepData> read_sweep(const std::string& path, std::uint64_t index) const = 0;
    // The whole volume of the file at `path`.
    virtual Result<VolumeData> read(const std::string& path) const = 0;
    // Whether the file at `path` is of this format; never fails.
    virtual bool sniff(const std::string& path) const = 0;
    // Whether a buffer starting with `head` is of this format; never fails.
    virtual bool sniff_bytes(std::span<const std::byte> head) const = 0;
    // The whole volume of an in-memory file, which the call takes over.
    virtual Result<VolumeData> read_bytes(std::vector<std::byte> bytes) const = 0;
};

}  // namespace vorlan::backends::common
