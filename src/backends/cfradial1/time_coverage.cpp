// Time coverage from attributes, text variables or the time variable.
#include "backends/cfradial1/time_coverage.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

#include "backends/cfradial1/metadata.hpp"
#include "backends/cfradial1/nc_attributes.hpp"
#include "backends/cfradial1/text_variables.hpp"
#include "backends/cfradial1/variables.hpp"

namespace vorlan::cfradial1 {
namespace {

constexpr std::string_view SECONDS_SINCE = "seconds since ";

// Offsets past this many seconds (some 30,000 years) come from a broken
// file; the bound keeps the microsecond count far inside 64 bits.
constexpr double MAX_OFFSET_SECONDS = 1e12;

std::string_view trim_blanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// `min_width` to `max_width` decimal digits at the front of `text`.
bool take_number(std::string_view& text, std::size_t min_width, std::size_t max_width, unsigned& value) {
    std::size_t width = 0;
    value = 0;
    while (width < max_width && width < text.size() && text[width] >= '0' && text[width] <= '9')
        value = value * 10 + static_cast<unsigned>(text[width++] - '0');
    if (width < min_width) return false;
    text.remove_prefix(width);
    return true;
}

bool take(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

void skip_blanks(std::string_view& text) { text.remove_prefix(std::min(text.find_first_not_of(' '), text.size())); }

// Digits after the decimal point as nanoseconds, those past the ninth dropped.
bool take_fraction(std::string_view& text, std::uint32_t& nanosecond) {
    std::size_t digits = 0;
    nanosecond = 0;
    for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits)
        if (digits < 9) nanosecond = nanosecond * 10 + static_cast<std::uint32_t>(text[digits] - '0');
    if (digits == 0) return false;
    for (std::size_t i = digits; i < 9; ++i) nanosecond *= 10;
    text.remove_prefix(digits);
    return true;
}

// A zone after the time: nothing (UTC), Z, UTC, or [+-]h[h][:mm] / [+-]hhmm.
std::optional<std::int64_t> take_zone_offset_seconds(std::string_view text) {
    skip_blanks(text);
    if (text.empty() || text == "Z" || text == "z" || text == "UTC") return 0;
    const bool west = take(text, '-');
    if (!west) take(text, '+');
    unsigned hours = 0, minutes = 0;
    const std::size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
    if (digits == 4) {
        if (!take_number(text, 2, 2, hours) || !take_number(text, 2, 2, minutes)) return std::nullopt;
    } else {
        if (!take_number(text, 1, 2, hours)) return std::nullopt;
        if (take(text, ':') && !take_number(text, 2, 2, minutes)) return std::nullopt;
    }
    if (!text.empty() || hours > 23 || minutes > 59) return std::nullopt;
    const std::int64_t offset = static_cast<std::int64_t>(hours) * 3600 + static_cast<std::int64_t>(minutes) * 60;
    return west ? -offset : offset;
}

// The CF (UDUNITS) forms of a reference time that RFC 3339 does not cover.
std::optional<UtcDateTime> parse_cf_date_time(std::string_view text) {
    unsigned year = 0;
    CivilDateTime c{};
    if (!take_number(text, 1, 4, year) || !take(text, '-') || !take_number(text, 1, 2, c.month) ||
        !take(text, '-') || !take_number(text, 1, 2, c.day))
        return std::nullopt;
    c.year = year;
    if (!text.empty()) {
        if (!take(text, 'T')) {
            if (text.front() != ' ') return std::nullopt;
            skip_blanks(text);
        }
        if (!take_number(text, 1, 2, c.hour) || !take(text, ':') || !take_number(text, 1, 2, c.minute))
            return std::nullopt;
        if (take(text, ':')) {
            if (!take_number(text, 1, 2, c.second)) return std::nullopt;
            if (take(text, '.') && !take_fraction(text, c.nanosecond)) return std::nullopt;
        }
    }
    const auto offset = take_zone_offset_seconds(text);
    const auto local = UtcDateTime::from_civil(c);
    if (!offset || !local) return std::nullopt;
    return UtcDateTime::from_unix(local->unix_seconds() - *offset, local->nanoseconds());
}

// `base` plus `seconds`, rounded to the nearest microsecond as CF tools read
// such offsets.
std::optional<UtcDateTime> offset_by(const UtcDateTime& base, double seconds) {
    if (!(std::fabs(seconds) <= MAX_OFFSET_SECONDS)) return std::nullopt;
    const auto micros = static_cast<std::int64_t>(std::llround(seconds * 1e6));
    const std::int64_t whole = micros / 1'000'000;
    const std::int64_t rest_ns = (micros % 1'000'000) * 1'000;
    return UtcDateTime::from_unix(base.unix_seconds() + whole, base.nanoseconds() + rest_ns);
}

// The earliest and latest finite time value in the time variable's units;
// nothing when the variable, its units or any finite value is missing. A
// time variable past a bound fails.
Result<std::optional<TimeCoverage>> time_variable_span(const NcFile& file, GridBudget& budget) {
    VORLAN_TRY_ASSIGN(units, read_time_units(file));
    const auto base = units ? parse_seconds_since(*units) : std::nullopt;
    if (!base) return std::optional<TimeCoverage>{};
    auto values = read_f64_vector(file, "time", budget);
    if (!values && values.error().kind == ErrorKind::DataConversion) return std::move(values).error();
    if (!values) return std::optional<TimeCoverage>{};
    std::optional<double> lowest, highest;
    for (double value : *values) {
        if (!std::isfinite(value)) continue;
        if (!lowest || value < *lowest) lowest = value;
        if (!highest || value > *highest) highest = value;
    }
    if (!lowest) return std::optional<TimeCoverage>{};
    const auto start = offset_by(*base, *lowest);
    const auto end = offset_by(*base, *highest);
    if (!start || !end) return std::optional<TimeCoverage>{};
    return std::optional<TimeCoverage>(TimeCoverage{*start, *end});
}

// The attribute, else the variable of the same name, as a date-time.
Result<std::optional<UtcDateTime>> stated_time(const NcFile& file, const std::string& name, GridBudget& budget) {
    VORLAN_TRY_ASSIGN(attribute, read_global_text(file, name));
    if (attribute) {
        if (auto parsed = parse_time_coverage(*attribute)) return parsed;
    }
    return read_time_variable(file, name, budget);
}

}  // namespace

Result<std::optional<std::string>> read_time_units(const NcFile& file) {
    VORLAN_TRY_ASSIGN(variable, find_variable(file, "time"));
    if (!variable) return std::optional<std::string>{};
    return read_text_attribute(variable->group, variable->id, "units");
}

// The char array is parsed where it was read, never copied: a netCDF-4 one
// of chunks never written, filled with a blank-free fill value, costs the
// file no byte. RFC 3339 is ASCII, so bytes that are not UTF-8 parse as
// their replacement does: not at all.
Result<std::optional<UtcDateTime>> read_time_variable(const NcFile& file, const std::string& name,
                                                      GridBudget& budget) {
    VORLAN_TRY_ASSIGN(variable, find_variable(file, name));
    if (!variable) return std::optional<UtcDateTime>{};
    const std::size_t rank = variable->lengths.size();
    if (variable->type == NC_CHAR && rank <= 1) {
        VORLAN_TRY_ASSIGN(bytes, read_all_chars(*variable, budget));
        return parse_time_coverage(fixed_width_view(std::string_view(bytes.data(), bytes.size())));
    }
    if (variable->type == NC_STRING && (rank == 0 || (rank == 1 && variable->lengths[0] != 0))) {
        const auto text = read_string_entry(*variable, 0);
        if (!text) return std::optional<UtcDateTime>{};
        return parse_time_coverage(fixed_width_view(*text));
    }
    return std::optional<UtcDateTime>{};
}

std::optional<UtcDateTime> parse_seconds_since(std::string_view units) {
    units = trim_blanks(units);
    if (!units.starts_with(SECONDS_SINCE)) return std::nullopt;
    const std::string_view reference = trim_blanks(units.substr(SECONDS_SINCE.size()));
    if (auto exact = UtcDateTime::parse_rfc3339(reference)) return exact;
    return parse_cf_date_time(reference);
}

Result<TimeCoverage> read_time_coverage(const NcFile& file, GridBudget& budget) {
    VORLAN_TRY_ASSIGN(start, stated_time(file, "time_coverage_start", budget));
    VORLAN_TRY_ASSIGN(end, stated_time(file, "time_coverage_end", budget));
    if (!start || !end) {
        VORLAN_TRY_ASSIGN(span, time_variable_span(file, budget));
        if (!start && span) start = span->start;
        if (!end && span) end = span->end;
    }
    if (!start) return RadarError::missing_attribute("time_coverage_start");
    if (!end) return RadarError::missing_attribute("time_coverage_end");
    return TimeCoverage{*start, *end};
}

}  // namespace vorlan::cfradial1
