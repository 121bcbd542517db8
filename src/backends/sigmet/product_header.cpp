// Layout choice from the first structure identifier.
#include "backends/sigmet/product_header.hpp"

#include <string>

#include "backends/common/byte_cursor.hpp"

namespace vorlan::sigmet {
namespace {

constexpr std::uint64_t STRUCTURE_HEADER_BYTES = 12;

}  // namespace

Result<FileLayout> read_file_layout(std::span<const std::byte> file) {
    // Checking for the whole 12-byte STRUCTURE_HEADER, not just the 2 bytes read, keeps the
    // unchecked read below inside the buffer.
    if (file.size() < STRUCTURE_HEADER_BYTES)
        return RadarError::malformed_record(0, "file too short for STRUCTURE_HEADER");
    ByteCursor cursor(file);
    const auto identifier = cursor.read_le_unchecked<std::int16_t>();
    if (identifier == INGEST_HEADER_ID) return FileLayout{0, RECORD_BYTES};
    // A product header record comes first, so the ingest header lies at 6144 and raw data starts
    // at 12288, against 6144 when the ingest header opens the file.
    if (identifier == PRODUCT_HDR_ID) return FileLayout{RECORD_BYTES, 2 * RECORD_BYTES};
    return RadarError::invalid_format("unexpected structure_identifier " + std::to_string(identifier) +
                                      "; expected 23 (INGEST_HEADER) or 27 (PRODUCT_HDR)");
}

}  // namespace vorlan::sigmet
