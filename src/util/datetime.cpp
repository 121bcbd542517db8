#include "datetime.hpp"

#include <chrono>

namespace vorlan {
namespace {

// Years within +-1e9 keep every day count and second count far inside int64.
constexpr std::int64_t kMaxYear = 1'000'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;

std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

// Howard Hinnant's days_from_civil over 400-year eras, widened to 64 bits.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) noexcept {
    year -= month <= 2;
    const std::int64_t era = floor_div(year, 400);
    const std::int64_t yoe = year - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) noexcept {
    days += 719468;
    const std::int64_t era = floor_div(days, 146097);
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + era * 400 + (month <= 2);
}

std::optional<UtcDateTime> UtcDateTime::from_unix(std::int64_t seconds, std::int64_t nanoseconds) {
    const std::int64_t carry = floor_div(nanoseconds, 1'000'000'000);
    const std::int64_t nanos = nanoseconds - carry * 1'000'000'000;
    if (__builtin_add_overflow(seconds, carry, &seconds)) return std::nullopt;
    const std::int64_t limit = days_from_civil(kMaxYear, 12, 31) * kSecondsPerDay + kSecondsPerDay - 1;
    const std::int64_t lower = days_from_civil(-kMaxYear, 1, 1) * kSecondsPerDay;
    if (seconds > limit || seconds < lower) return std::nullopt;
    return UtcDateTime(seconds, static_cast<std::uint32_t>(nanos));
}

std::optional<UtcDateTime> UtcDateTime::from_civil(const CivilDateTime& c) {
    if (c.year > kMaxYear || c.year < -kMaxYear || c.month < 1 || c.month > 12 || c.day < 1 || c.hour > 23 ||
        c.minute > 59 || c.second > 59 || c.nanosecond > 999'999'999)
        return std::nullopt;
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (c.year % 4 == 0 && c.year % 100 != 0) || c.year % 400 == 0;
    const unsigned month_days = kDays[c.month - 1] + (c.month == 2 && leap ? 1 : 0);
    if (c.day > month_days) return std::nullopt;
    const std::int64_t days = days_from_civil(c.year, c.month, c.day);
    return UtcDateTime(days * kSecondsPerDay + c.hour * 3600 + c.minute * 60 + c.second, c.nanosecond);
}

UtcDateTime UtcDateTime::now() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    return *from_unix(0, ns);
}

CivilDateTime UtcDateTime::civil() const noexcept {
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

}  // namespace vorlan
