// The structure identifier that opens an IRIS RAW file and the layout it
// selects: the ingest header first, or a 6144-byte product header record
// before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "errors.hpp"

namespace vorlan::sigmet {

inline constexpr std::int16_t INGEST_HEADER_ID = 23;
inline constexpr std::int16_t PRODUCT_HDR_ID = 27;
// Raw data records, and the product header record, are this long.
inline constexpr std::uint64_t RECORD_BYTES = 6144;

struct FileLayout {
    std::uint64_t ingest_base;      // offset of the INGEST_HEADER
    std::uint64_t raw_data_start;   // offset of the first raw data record
};

// The layout named by the identifier at byte 0. MalformedRecord at 0 for a
// file shorter than one STRUCTURE_HEADER (12 bytes); InvalidFormat for an
// identifier other than 23 or 27.
Result<FileLayout> read_file_layout(std::span<const std::byte> file);

}  // namespace vorlan::sigmet
