// INGEST_HEADER: the site and volume facts of its INGEST_CONFIGURATION.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "errors.hpp"
#include "util/datetime.hpp"

namespace vorlan::sigmet {

// STRUCTURE_HEADER (12) + INGEST_CONFIGURATION (480) before the task
// configuration.
inline constexpr std::uint64_t TASK_CONFIGURATION_OFFSET = 492;

struct IngestHeader {
    std::string site_name;
    std::string iris_version;
    double latitude_deg = 0.0;
    double longitude_deg = 0.0;  // 180 and more come out negative (signed binary angle)
    double altitude_m = 0.0;     // larger of the cm altitude and ground + radar height
    UtcDateTime volume_start;
};

// The ingest header at `base` of `file`. MalformedRecord at `base` when the
// file ends before base + 492; InvalidFormat when the identifier at `base`
// is not 23; the volume start time's own errors.
Result<IngestHeader> read_ingest_header(std::span<const std::byte> file, std::uint64_t base);

}  // namespace vorlan::sigmet
