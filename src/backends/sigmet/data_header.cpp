// Data-header fields, as offsets into the 76-byte header.
#include "backends/sigmet/data_header.hpp"

#include <algorithm>

#include "backends/common/byte_cursor.hpp"
#include "backends/sigmet/data_types.hpp"
#include "backends/sigmet/fields.hpp"
#include "backends/sigmet/record_words.hpp"

namespace vorlan::sigmet {
namespace {

constexpr std::uint64_t START_TIME = 12;     // YMDS
constexpr std::uint64_t RAYS_PER_360 = 26;   // i16
constexpr std::uint64_t RAYS_WRITTEN = 32;   // u16
constexpr std::uint64_t FIXED_ANGLE = 34;    // u16 binary angle
constexpr std::uint64_t BITS_PER_BIN = 36;   // i16
constexpr std::uint64_t DATA_TYPE = 38;      // u16, low byte used

Result<DataHeader> read_data_header(ByteCursor header) {
    // A copy of the cursor is advanced, so `header` keeps its start for the field_at reads. skip's
    // result is not needed: the 76-byte span covers offset 12 plus the 12 bytes of YMDS.
    ByteCursor time_field = header;
    (void)time_field.skip(START_TIME);
    VORLAN_TRY_ASSIGN(start_time, read_ymds_time(time_field));
    // The whole word is stored, but find_data_type matches only its low byte, so 0x0102 counts as
    // known through code 2.
    const auto data_type = field_at<std::uint16_t>(header, DATA_TYPE);
    return DataHeader{start_time,
                      field_at<std::int16_t>(header, RAYS_PER_360),
                      field_at<std::uint16_t>(header, RAYS_WRITTEN),
                      binary_angle_16(field_at<std::uint16_t>(header, FIXED_ANGLE)),
                      field_at<std::int16_t>(header, BITS_PER_BIN),
                      data_type,
                      find_data_type(data_type) != nullptr};
}

// A negative count is corrupt; it gets no slots rather than a huge allocation.
std::size_t rays_per_360(const DataHeader& header) noexcept {
    return static_cast<std::size_t>(std::max<std::int16_t>(header.rays_per_360, 0));
}

}  // namespace

Result<std::vector<DataHeader>> read_data_headers(std::span<const std::byte> file, std::uint64_t record,
                                                  std::size_t type_count) {
    std::vector<DataHeader> headers;
    for (std::size_t t = 0; t < type_count; ++t) {
        // Headers sit back to back after the record header: type t = 2 starts at record +
        // RECORD_HEADER_BYTES + 152.
        const std::uint64_t at = record + RECORD_HEADER_BYTES + DATA_HEADER_BYTES * t;
        // A header cut off by the end of the file ends the loop without an error, so fewer than
        // type_count headers can come back, and none after the cut is read.
        if (at + DATA_HEADER_BYTES > file.size()) break;
        // A header whose start time is invalid fails the whole call, discarding the headers
        // already read.
        VORLAN_TRY_ASSIGN(header, read_data_header(ByteCursor(file.subspan(at, DATA_HEADER_BYTES))));
        headers.push_back(header);
    }
    return headers;
}

bool counts_rays_written(const DataHeader& header) noexcept {
    // A count above the rays per 360 degrees is not trusted. With 360 rays per 360 and 400
    // written, this gives false and slot_count uses 360. A negative rays per 360 clamps to 0, so
    // this is then always false.
    return header.rays_written > 0 && header.rays_written <= rays_per_360(header);
}

std::size_t slot_count(const DataHeader& header) noexcept {
    // With rays_written not counted and a negative rays_per_360, this yields 0 slots.
    return counts_rays_written(header) ? header.rays_written : rays_per_360(header);
}

}  // namespace vorlan::sigmet
