// UTC date-time with nanosecond resolution over a 64-bit second count, so
// years far beyond 2262 are representable; proleptic Gregorian calendar.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorlan {

struct CivilDateTime {
    std::int64_t year;
    unsigned month;   // 1..12
    unsigned day;     // 1..31
    unsigned hour;    // 0..23
    unsigned minute;  // 0..59
    unsigned second;  // 0..59
    std::uint32_t nanosecond;
};

class UtcDateTime {
public:
    constexpr UtcDateTime() = default;

    // Seconds since 1970-01-01T00:00:00Z plus 0..999'999'999 nanoseconds; the
    // nanoseconds are normalised into the seconds. Nothing when out of range.
    static std::optional<UtcDateTime> from_unix(std::int64_t seconds, std::int64_t nanoseconds = 0);
    static std::optional<UtcDateTime> from_civil(const CivilDateTime& civil);
    // The current time of the system clock.
    static UtcDateTime now();

    std::int64_t unix_seconds() const noexcept { return seconds_; }
    std::uint32_t nanoseconds() const noexcept { return nanos_; }
    CivilDateTime civil() const noexcept;

    // "%Y-%m-%dT%H:%M:%SZ": year of at least four digits, "+" before a year
    // past 9999 and "-" before a negative one; the fraction is dropped.
    std::string format_iso_seconds() const;

    // RFC 3339 ("2021-10-11T20:17:33.023Z", "...+02:00"), converted to UTC:
    // a four-digit year, "T" ("t" or a blank too), an optional fraction of
    // any length (digits past the nanosecond dropped), "Z" ("z") or +hh:mm /
    // -hh:mm. A leap second (:60) reads as the last nanosecond of :59.
    // Nothing for any other text or an invalid date or time.
    static std::optional<UtcDateTime> parse_rfc3339(std::string_view text);

    friend constexpr auto operator<=>(const UtcDateTime&, const UtcDateTime&) = default;

private:
    constexpr UtcDateTime(std::int64_t seconds, std::uint32_t nanos) : seconds_(seconds), nanos_(nanos) {}
    std::int64_t seconds_ = 0;
    std::uint32_t nanos_ = 0;
};

// Whole microseconds since the epoch (sub-microsecond part truncated) divided
// by 1e6: the float seconds the volume coordinates carry.
double epoch_seconds(const UtcDateTime& time) noexcept;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) noexcept;
void civil_from_days(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) noexcept;

}  // namespace vorlan
