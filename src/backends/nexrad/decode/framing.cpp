// LDM framing: a signed 32-bit big-endian control word whose magnitude is the
// payload length, then the payload, back to back.
#include "framing.hpp"

#include <algorithm>
#include <cstring>

#include "radial.hpp"

namespace vorlan::nexrad {
namespace {

// "AR2V" heads every modern archive; legacy archives from before 2002 begin
// with "ARCHIVE2" and carry the same 24-byte volume header.
bool has_volume_header(std::span<const std::byte> buffer) noexcept {
    // The length test comes before memcmp, so a short buffer is never read past its end.
    const auto starts_with = [&](const char* magic, std::size_t n) {
        return buffer.size() >= n && std::memcmp(buffer.data(), magic, n) == 0;
    };
    return starts_with("AR2V", 4) || starts_with("ARCHIVE2", 8);
}

// The ranges are spelled out, so the result does not depend on the locale the way std::isalpha
// does.
bool is_ascii_letter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_ascii_letter_or_digit(char c) noexcept { return is_ascii_letter(c) || (c >= '0' && c <= '9'); }

}  // namespace

std::optional<std::string> header_station(std::span<const std::byte> buffer) {
    constexpr std::size_t STATION_OFFSET = 20;
    // A buffer that starts "AR2V" but is shorter than 24 bytes gives nothing.
    if (buffer.size() < VOLUME_HEADER_BYTES || !has_volume_header(buffer)) return std::nullopt;
    std::string station(4, '\0');
    std::memcpy(station.data(), buffer.data() + STATION_OFFSET, station.size());
    // "KTLX" passes, while "1ABC" (a digit first) and "KT X" (a blank) give nothing.
    if (!is_ascii_letter(station[0]) || !std::all_of(station.begin(), station.end(), is_ascii_letter_or_digit))
        return std::nullopt;
    return station;
}

std::optional<UtcDateTime> header_time(std::span<const std::byte> buffer) {
    constexpr std::size_t DATE_OFFSET = 12;
    constexpr std::uint32_t LAST_DATE = 65535;
    constexpr std::uint32_t MILLISECONDS_PER_DAY = 86'400'000;
    if (buffer.size() < VOLUME_HEADER_BYTES || !has_volume_header(buffer)) return std::nullopt;
    // At least 24 bytes were checked above, so the skip and the two unchecked reads of bytes 12-19
    // stay in bounds, and the skip's result can be dropped.
    ByteCursor cursor(buffer);
    (void)cursor.skip(DATE_OFFSET);
    const auto date = cursor.read_be_unchecked<std::uint32_t>();
    const auto milliseconds = cursor.read_be_unchecked<std::uint32_t>();
    // Date 0 is refused. The last accepted millisecond is 86,399,999.
    if (date < 1 || date > LAST_DATE || milliseconds >= MILLISECONDS_PER_DAY) return std::nullopt;
    return nexrad_collection_time(date, milliseconds);
}

bool is_uncompressed_stream(std::span<const std::byte> buffer) noexcept {
    // 28 bytes are needed: the 24-byte header plus the word after it.
    if (buffer.size() < VOLUME_HEADER_BYTES + 4 || !has_volume_header(buffer)) return false;
    // All four bytes at 24-27 must be zero, where an LDM stream would hold its first control word.
    for (std::size_t i = VOLUME_HEADER_BYTES; i < VOLUME_HEADER_BYTES + 4; ++i) {
        if (buffer[i] != std::byte{0}) return false;
    }
    return true;
}

Result<LdmRecordWalk, Level2Error> LdmRecordWalk::start(std::span<const std::byte> buffer) {
    // Without a volume header the walk starts at byte 0. There must be room for one control word
    // after the start: a 26-byte "AR2V" buffer fails.
    const std::uint64_t start = has_volume_header(buffer) ? VOLUME_HEADER_BYTES : 0;
    if (buffer.size() < start + 4) return Level2Error::unsupported_record_format();
    ByteCursor cursor(buffer);
    (void)cursor.skip(start);
    return LdmRecordWalk(cursor);
}

Result<std::optional<RecordSpan>, Level2Error> LdmRecordWalk::next() {
    // Fewer than four bytes left ends the walk with nothing, whether none or one to three trailing
    // bytes remain.
    if (cursor_.remaining() < 4) return std::optional<RecordSpan>();
    const std::uint64_t control_offset = cursor_.offset();
    const auto control_word = cursor_.read_be_unchecked<std::int32_t>();
    // The magnitude as unsigned: the most negative word stands for 2^31.
    const std::uint32_t length =
        control_word < 0 ? 0u - static_cast<std::uint32_t>(control_word) : static_cast<std::uint32_t>(control_word);
    auto payload = cursor_.read_bytes(length);
    if (!payload) {
        // Both counts start at the control word, so the error points at the record's start. For a
        // word of 100 with 30 bytes after it, needed is 104 and available is 34.
        const std::uint64_t available = cursor_.remaining() + 4;
        return Level2Error::unexpected_eof(control_offset, std::uint64_t{length} + 4, available);
    }
    // The offset counts from the start of the buffer given to start, volume header included.
    return std::optional<RecordSpan>(RecordSpan{*payload, static_cast<std::size_t>(control_offset)});
}

Result<std::vector<RecordSpan>, Level2Error> split_ldm_records(std::span<const std::byte> buffer) {
    auto walk = LdmRecordWalk::start(buffer);
    if (!walk) return walk.error();
    std::vector<RecordSpan> spans;
    while (true) {
        auto record = walk->next();
        if (!record) return record.error();
        // An empty optional ends the walk with the full list. An error above drops every span
        // gathered so far.
        if (!*record) return spans;
        spans.push_back(**record);
    }
}

// The walk is taken by value, so the caller's walk stays where it was.
Result<void, Level2Error> check_ldm_framing(LdmRecordWalk walk) {
    while (true) {
        VORLAN_TRY_ASSIGN(record, walk.next());
        if (!record) return Ok{};
    }
}

Result<void, Level2Error> next_record_window(LdmRecordWalk& walk, std::vector<RecordSpan>& window) {
    window.clear();
    // On an error, the window keeps the records pushed before it.
    while (window.size() < RECORD_WINDOW) {
        VORLAN_TRY_ASSIGN(record, walk.next());
        if (!record) break;
        window.push_back(*record);
    }
    return Ok{};
}

}  // namespace vorlan::nexrad
