// Cuts an Archive II buffer (whole file, LDM record stream or joined
// real-time chunks) into its LDM records, without copying payloads.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../../../util/datetime.hpp"
#include "../../common/byte_cursor.hpp"
#include "error.hpp"

namespace vorlan::nexrad {

// Bytes of the optional "AR2V" (or legacy "ARCHIVE2") volume header.
inline constexpr std::size_t VOLUME_HEADER_BYTES = 24;

// One LDM record: its payload, borrowed from the caller's buffer, and the
// position of its control word there. Lives no longer than that buffer.
struct RecordSpan {
    std::span<const std::byte> payload;
    std::size_t offset;
};

// True when the buffer holds at least 28 bytes, starts "AR2V" or "ARCHIVE2" and has a zero
// 32-bit word at byte 24: everything after the first 24 bytes is then one
// uncompressed message stream.
bool is_uncompressed_stream(std::span<const std::byte> buffer) noexcept;

// The station of the volume header (bytes 20-23) when the buffer starts with
// one and they are four ASCII letters or digits, the first a letter; nothing
// otherwise (legacy headers may carry blanks or zero bytes there).
std::optional<std::string> header_station(std::span<const std::byte> buffer);

// The date and time of the volume header (bytes 12-15 the date, day 1 =
// 1970-01-01, bytes 16-19 milliseconds of the day) when the buffer starts with
// one that holds a valid time: a date of 1 to 65535 (as far as a radial's
// 16-bit date reaches) and under 86,400,000 milliseconds; nothing otherwise.
std::optional<UtcDateTime> header_time(std::span<const std::byte> buffer);

// The records of a buffer one at a time, in buffer order (after the volume
// header when present), so that a caller keeps only those it works on.
class LdmRecordWalk {
public:
    // Fails with UnsupportedRecordFormat when no control word fits.
    static Result<LdmRecordWalk, Level2Error> start(std::span<const std::byte> buffer);

    // The next record, nothing after the last (one to three trailing bytes
    // are ignored); UnexpectedEof when its payload runs past the end.
    Result<std::optional<RecordSpan>, Level2Error> next();

private:
    explicit LdmRecordWalk(ByteCursor cursor) noexcept : cursor_(cursor) {}

    ByteCursor cursor_;
};

// Every record of the walk in a list; fails as the walk does, with no partial list.
Result<std::vector<RecordSpan>, Level2Error> split_ldm_records(std::span<const std::byte> buffer);

// Records a window holds at most. A real volume has a few hundred and is
// decoded in one window; a buffer of millions of empty records holds one
// window's spans and results at a time.
inline constexpr std::size_t RECORD_WINDOW = std::size_t{1} << 14;

// Walks the rest of `walk` (a copy) and fails as its first bad record does:
// a buffer cut short fails before any record of it is decoded.
Result<void, Level2Error> check_ldm_framing(LdmRecordWalk walk);

// The next RECORD_WINDOW records of `walk` (or those left) into `window`,
// which is cleared first; empty after the last record.
Result<void, Level2Error> next_record_window(LdmRecordWalk& walk, std::vector<RecordSpan>& window);

}  // namespace vorlan::nexrad
