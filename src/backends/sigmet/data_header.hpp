// The INGEST_DATA_HEADER each data type of a sweep opens with, one after
// another in the sweep's first record: what the walk reads of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "errors.hpp"
#include "util/datetime.hpp"

namespace vorlan::sigmet {

inline constexpr std::uint64_t DATA_HEADER_BYTES = 76;

struct DataHeader {
    UtcDateTime start_time;
    std::int16_t rays_per_360;
    std::uint16_t rays_written;
    float fixed_angle_deg;
    std::int16_t bits_per_bin;
    std::uint16_t data_type;
    bool known;  // a row of DATA_TYPES
};

// The data headers of the record at `record` that lie wholly inside `file`,
// at most `type_count` of them. MalformedRecord for an invalid start time.
Result<std::vector<DataHeader>> read_data_headers(std::span<const std::byte> file, std::uint64_t record,
                                                  std::size_t type_count);

// Where the header counts the rays written (1 up to its rays per 360
// degrees): then a position left empty in every data type is no ray.
bool counts_rays_written(const DataHeader& header) noexcept;

// One slot per ray written where the header counts them, else per ray of
// 360 degrees; none for a negative count.
std::size_t slot_count(const DataHeader& header) noexcept;

// Data types of 0 to 7 bits per bin have no words in the rays.
inline bool reads_words(const DataHeader& header) noexcept {
    return header.bits_per_bin < 0 || header.bits_per_bin >= 8;
}

}  // namespace vorlan::sigmet
