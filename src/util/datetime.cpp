/*
 * Converts between a signed 64-bit count of Unix seconds plus nanoseconds and proleptic Gregorian
 * civil fields, and reads and writes them as text. Calendar arithmetic goes through
 * days_from_civil and civil_from_days, which count days since 1970-01-01, and floor_div keeps
 * negative counts rounding toward earlier days. from_unix and from_civil are the checked ways in,
 * both refusing years beyond plus or minus kMaxYear. parse_rfc3339 builds its result through
 * from_civil, then shifts it by the offset through from_unix. The take_ helpers consume the front
 * of a string_view, so parsing is one left-to-right pass.
 */
#include "datetime.hpp"

#include <chrono>
#include <cstdio>

namespace vorlan {
namespace {

// Years within +-1e9 keep every day count and second count far inside int64.
constexpr std::int64_t kMaxYear = 1'000'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;

// Division rounding toward negative infinity, where C++ truncates toward zero: floor_div(-1,
// 86400) gives -1 rather than 0, so one second before the epoch lands on the previous day.
std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

bool is_leap_year(std::int64_t year) noexcept { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1..12 or the table read goes outside it; from_civil checks that range before
// calling.
unsigned days_in_month(std::int64_t year, unsigned month) noexcept {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kDays[month - 1] + (month == 2 && is_leap_year(year) ? 1 : 0);
}

// Reads exactly `width` decimal digits at the front of `text`.
bool take_digits(std::string_view& text, std::size_t width, unsigned& value) noexcept {
    // Fails without consuming anything when fewer than width characters remain or one of them is
    // not a digit; value may then hold a partial number.
    if (text.size() < width) return false;
    value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    text.remove_prefix(width);
    return true;
}

// Consumes one character when it is any of those in accepted, so "Tt " takes a T, a t or a blank.
bool take_char(std::string_view& text, std::string_view accepted) noexcept {
    if (text.empty() || accepted.find(text.front()) == std::string_view::npos) return false;
    text.remove_prefix(1);
    return true;
}

}  // namespace

// Howard Hinnant's days_from_civil over 400-year eras, widened to 64 bits.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) noexcept {
    // Months are shifted so the year starts in March, putting the leap day at its end, and January
    // and February count in the previous year. Tracing 1970-01-01: year 1969, era 4, yoe 369, mp
    // 10, doy 306, doe 135080, and 4 x 146097 + 135080 - 719468 = 0.
    year -= month <= 2;
    const std::int64_t era = floor_div(year, 400);
    const std::int64_t yoe = year - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverts days_from_civil: shifts day 0 to the March-based count, finds the era and day of era,
// removes leap days before dividing by 365 to get the year of era, then takes the month from the
// March-based day of year.
void civil_from_days(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) noexcept {
    days += 719468;
    const std::int64_t era = floor_div(days, 146097);
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next civil year, because the computed year began in
    // March.
    year = yoe + era * 400 + (month <= 2);
}

// Nanoseconds of any sign are folded into the seconds first: from_unix(5, -1) gives carry -1,
// nanos 999999999 and seconds 4.
std::optional<UtcDateTime> UtcDateTime::from_unix(std::int64_t seconds, std::int64_t nanoseconds) {
    const std::int64_t carry = floor_div(nanoseconds, 1'000'000'000);
    const std::int64_t nanos = nanoseconds - carry * 1'000'000'000;
    if (__builtin_add_overflow(seconds, carry, &seconds)) return std::nullopt;
    // The accepted range runs from the first second of year -kMaxYear to the last second of year
    // kMaxYear.
    const std::int64_t limit = days_from_civil(kMaxYear, 12, 31) * kSecondsPerDay + kSecondsPerDay - 1;
    const std::int64_t lower = days_from_civil(-kMaxYear, 1, 1) * kSecondsPerDay;
    if (seconds > limit || seconds < lower) return std::nullopt;
    return UtcDateTime(seconds, static_cast<std::uint32_t>(nanos));
}

// Fields are checked one by one, then the day against its month, so 2023-02-29 gives nothing while
// 2024-02-29 passes.
std::optional<UtcDateTime> UtcDateTime::from_civil(const CivilDateTime& c) {
    if (c.year > kMaxYear || c.year < -kMaxYear || c.month < 1 || c.month > 12 || c.day < 1 || c.hour > 23 ||
        c.minute > 59 || c.second > 59 || c.nanosecond > 999'999'999)
        return std::nullopt;
    if (c.day > days_in_month(c.year, c.month)) return std::nullopt;
    const std::int64_t days = days_from_civil(c.year, c.month, c.day);
    return UtcDateTime(days * kSecondsPerDay + c.hour * 3600 + c.minute * 60 + c.second, c.nanosecond);
}

UtcDateTime UtcDateTime::now() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    // The whole nanosecond count goes in as nanoseconds, and from_unix carries it into seconds.
    return *from_unix(0, ns);
}

CivilDateTime UtcDateTime::civil() const noexcept {
    // floor_div keeps second_of_day in 0..86399 before 1970: -1 seconds gives day -1 and second
    // 86399, which is 23:59:59.
    const std::int64_t days = floor_div(seconds_, kSecondsPerDay);
    const std::int64_t second_of_day = seconds_ - days * kSecondsPerDay;
    CivilDateTime c{};
    civil_from_days(days, c.year, c.month, c.day);
    c.hour = static_cast<unsigned>(second_of_day / 3600);
    c.minute = static_cast<unsigned>(second_of_day / 60 % 60);
    c.second = static_cast<unsigned>(second_of_day % 60);
    c.nanosecond = nanos_;
    return c;
}

std::string UtcDateTime::format_iso_seconds() const {
    const CivilDateTime c = civil();
    char year[32];
    // Year 12345 prints "+12345", year -44 prints "-0044", and year 0 prints "0000".
    if (c.year > 9999) {
        std::snprintf(year, sizeof year, "+%lld", static_cast<long long>(c.year));
    } else if (c.year < 0) {
        std::snprintf(year, sizeof year, "-%04lld", -static_cast<long long>(c.year));
    } else {
        std::snprintf(year, sizeof year, "%04lld", static_cast<long long>(c.year));
    }
    char rest[32];
    std::snprintf(rest, sizeof rest, "-%02u-%02uT%02u:%02u:%02uZ", c.month, c.day, c.hour, c.minute, c.second);
    return std::string(year) + rest;
}

std::optional<UtcDateTime> UtcDateTime::parse_rfc3339(std::string_view text) {
    // The year is read as four unsigned digits, so parsed text never gives a negative year or one
    // past 9999.
    unsigned year = 0;
    CivilDateTime c{};
    if (!take_digits(text, 4, year) || !take_char(text, "-") || !take_digits(text, 2, c.month) ||
        !take_char(text, "-") || !take_digits(text, 2, c.day) || !take_char(text, "Tt ") ||
        !take_digits(text, 2, c.hour) || !take_char(text, ":") || !take_digits(text, 2, c.minute) ||
        !take_char(text, ":") || !take_digits(text, 2, c.second))
        return std::nullopt;
    c.year = year;
    if (take_char(text, ".")) {
        // Digits past the nanosecond are dropped, not rounded.
        std::size_t digits = 0;
        for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits)
            if (digits < 9) c.nanosecond = c.nanosecond * 10 + static_cast<std::uint32_t>(text[digits] - '0');
        // A dot with no digits after it is rejected.
        if (digits == 0) return std::nullopt;
        // Tracing ".023": three digits give 23, then six multiplications by ten give 23000000
        // nanoseconds.
        for (std::size_t i = digits; i < 9; ++i) c.nanosecond *= 10;
        text.remove_prefix(digits);
    }
    std::int64_t offset_seconds = 0;
    if (!take_char(text, "Zz")) {
        // Without a Z an offset must follow, so text ending right after the time is rejected.
        if (text.empty()) return std::nullopt;
        const bool east = text.front() == '+';
        unsigned hours = 0, minutes = 0;
        if (!take_char(text, "+-") || !take_digits(text, 2, hours) || !take_char(text, ":") ||
            !take_digits(text, 2, minutes) || hours > 23 || minutes > 59)
            return std::nullopt;
        // An offset east of UTC means local time is ahead, so it is subtracted: 20:17:33+02:00
        // becomes 18:17:33Z.
        offset_seconds = (east ? 1 : -1) * static_cast<std::int64_t>(hours * 3600 + minutes * 60);
    }
    if (!text.empty()) return std::nullopt;
    // A leap second becomes the last nanosecond of the second before it.
    const bool leap_second = c.second == 60;
    // Only 60 is remapped; seconds 61 to 99, which take_digits accepts, are rejected by
    // from_civil.
    if (leap_second) c.second = 59, c.nanosecond = 999'999'999;
    const auto local = from_civil(c);
    if (!local) return std::nullopt;
    // from_unix checks the range again, because the offset can move a time at the range's edge
    // past it.
    return from_unix(local->seconds_ - offset_seconds, local->nanos_);
}

double epoch_seconds(const UtcDateTime& time) noexcept {
    // Nanoseconds are truncated to microseconds before the division: 1 second and 999999
    // nanoseconds give 1000999 microseconds, then 1.000999.
    const std::int64_t micros = time.unix_seconds() * 1'000'000 + time.nanoseconds() / 1'000;
    return static_cast<double>(micros) / 1'000'000.0;
}

}  // namespace vorlan
