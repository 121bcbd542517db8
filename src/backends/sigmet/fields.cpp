// YMDS times and fixed-width texts.
#include "backends/sigmet/fields.hpp"

#include <algorithm>
#include <string_view>

#include "util/utf8.hpp"

namespace vorlan::sigmet {
namespace {

constexpr std::uint64_t YMDS_BYTES = 12;

}  // namespace

Result<UtcDateTime> read_ymds_time(ByteCursor& cursor) {
    if (!cursor.require(YMDS_BYTES)) {
        (void)cursor.skip(cursor.remaining());
        return RadarError::io("failed to fill whole buffer");
    }
    const auto seconds = cursor.read_le_unchecked<std::int32_t>();
    const auto milliseconds = cursor.read_le_unchecked<std::uint16_t>();
    const auto year = cursor.read_le_unchecked<std::int16_t>();
    const auto month = cursor.read_le_unchecked<std::int16_t>();
    const auto day = cursor.read_le_unchecked<std::int16_t>();
    // Seconds and milliseconds are ignored in this case; the default UtcDateTime is returned as it
    // stands.
    if (year <= 0 || month <= 0 || day <= 0) return UtcDateTime();

    const auto midnight = UtcDateTime::from_civil(
        {year, static_cast<unsigned>(month), static_cast<unsigned>(day), 0, 0, 0, 0});
    if (!midnight)
        return RadarError::malformed_record(0, "invalid YMDS date: " + std::to_string(year) + "-" +
                                                   std::to_string(month) + "-" + std::to_string(day));
    // Only the low 10 bits hold milliseconds; values 1000..1023 carry a second.
    const std::int64_t ms = milliseconds & 0x3FF;
    // High bits are masked off first: raw 0x0405 gives 5 ms, and raw 1001 gives 1 ms plus a
    // carried second.
    const std::int64_t nanoseconds = (ms >= 1000 ? ms - 1000 : ms) * 1'000'000;
    const std::int64_t carried_second = ms >= 1000 ? 1 : 0;
    // A negative seconds value, or one of a day or more, is not rejected here; it moves the time
    // to another day, and only a failing from_unix produces the error below.
    const auto time = UtcDateTime::from_unix(midnight->unix_seconds() + seconds + carried_second, nanoseconds);
    if (!time) return RadarError::malformed_record(0, "invalid YMDS time: secs=" + std::to_string(seconds));
    return *time;
}

std::string read_fixed_text(std::span<const std::byte> field) {
    // A field with no NUL is used in full.
    const auto end = std::find(field.begin(), field.end(), std::byte{0});
    const std::string_view bytes(reinterpret_cast<const char*>(field.data()),
                                 static_cast<std::size_t>(end - field.begin()));
    // Trimming follows the lossy decode, so trailing white space produced by replaced bytes is
    // also removed.
    return std::string(trim_trailing_white_space(utf8_lossy(bytes)));
}

}  // namespace vorlan::sigmet
