// INGEST_CONFIGURATION fields, offsets from base + 12 (after the
// STRUCTURE_HEADER). Binary angles: degrees = value x 180 / 2^31.
#include "backends/sigmet/ingest_header.hpp"

#include <algorithm>

#include "backends/common/byte_cursor.hpp"
#include "backends/sigmet/fields.hpp"
#include "backends/sigmet/product_header.hpp"

namespace vorlan::sigmet {
namespace {

constexpr std::uint64_t CONFIGURATION = 12;
constexpr std::uint64_t VOLUME_START = CONFIGURATION + 88;  // YMDS
constexpr std::uint64_t IRIS_VERSION = CONFIGURATION + 124;  // 8 bytes
constexpr std::uint64_t SITE_NAME = CONFIGURATION + 150;     // 16 bytes
constexpr std::uint64_t LATITUDE = CONFIGURATION + 168;      // i32 binary angle
constexpr std::uint64_t LONGITUDE = CONFIGURATION + 172;     // i32 binary angle
constexpr std::uint64_t GROUND_HEIGHT = CONFIGURATION + 176; // i16 m above sea level
constexpr std::uint64_t RADAR_HEIGHT = CONFIGURATION + 178;  // i16 m above ground
constexpr std::uint64_t ALTITUDE = CONFIGURATION + 188;      // i32 cm above sea level

// A signed 32-bit angle spans ±180 degrees: 2^31 maps to 180, so 0x40000000 gives 90 and
// 0xC0000000 gives −90.
constexpr double BINARY_ANGLE_32 = 180.0 / 2147483648.0;

}  // namespace

Result<IngestHeader> read_ingest_header(std::span<const std::byte> file, std::uint64_t base) {
    // The whole 492 bytes up to the task configuration must fit, even though the last field read
    // here, the altitude, ends at byte 204 of the header.
    if (file.size() < base + TASK_CONFIGURATION_OFFSET)
        return RadarError::malformed_record(base, "INGEST_HEADER does not fit in file");
    // The cursor is limited to these 492 bytes, and every offset read below lies inside them,
    // which is what makes field_at's unchecked reads stay in bounds.
    const ByteCursor header(file.subspan(static_cast<std::size_t>(base), TASK_CONFIGURATION_OFFSET));
    const auto identifier = field_at<std::int16_t>(header, 0);
    // The check runs before any field is decoded, so a misplaced base fails as InvalidFormat
    // rather than yielding garbage values.
    if (identifier != INGEST_HEADER_ID)
        return RadarError::invalid_format("expected INGEST_HEADER (id=23) at offset " + std::to_string(base) +
                                          ", got id=" + std::to_string(identifier));

    IngestHeader ingest;
    ByteCursor time_field = header;
    (void)time_field.skip(VOLUME_START);
    VORLAN_TRY_ASSIGN(volume_start, read_ymds_time(time_field));
    ingest.volume_start = volume_start;
    const auto bytes = header.buffer();
    ingest.iris_version = read_fixed_text(bytes.subspan(IRIS_VERSION, 8));
    ingest.site_name = read_fixed_text(bytes.subspan(SITE_NAME, 16));
    ingest.latitude_deg = field_at<std::int32_t>(header, LATITUDE) * BINARY_ANGLE_32;
    ingest.longitude_deg = field_at<std::int32_t>(header, LONGITUDE) * BINARY_ANGLE_32;
    // The two i16 heights are summed as double, so the sum is not limited to the 16-bit range.
    const double heights = static_cast<double>(field_at<std::int16_t>(header, GROUND_HEIGHT)) +
                           static_cast<double>(field_at<std::int16_t>(header, RADAR_HEIGHT));
    // The larger value wins: 12345 cm gives 123.45 m, beating heights of 100 + 20 = 120. A zero
    // altitude field falls back to the heights whenever their sum is positive.
    ingest.altitude_m = std::max(field_at<std::int32_t>(header, ALTITUDE) / 100.0, heights);
    return ingest;
}

}  // namespace vorlan::sigmet
