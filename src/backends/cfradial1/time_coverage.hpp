// Where a CfRadial1 file keeps its time coverage: global attributes, the
// variables of the same names, or the span of the time variable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "backends/cfradial1/nc_file.hpp"
#include "errors.hpp"
#include "records.hpp"
#include "util/grid_budget.hpp"

namespace vorlan::cfradial1 {

struct TimeCoverage {
    UtcDateTime start;
    UtcDateTime end;
};

// Each end from, in this order, the global attribute time_coverage_start /
// time_coverage_end, the variable of that name (a character array or a
// netCDF string), or the smallest / largest value of the time variable in
// its "seconds since" units. MissingAttribute naming the end when none of
// the three gives a time; a failing lookup other than "not found" is NetCdf;
// DataConversion when a variable read for it passes the bound of `budget`.
Result<TimeCoverage> read_time_coverage(const NcFile& file, GridBudget& budget);

// The units text of the time variable, read as a moment's units are;
// nothing when there is no time variable or it has no such text. A
// failing lookup other than "not found" is NetCdf.
Result<std::optional<std::string>> read_time_units(const NcFile& file);

// The date-time stated by the variable `name`: a character array up to its
// first zero byte with trailing blanks cut, or the first entry of a netCDF
// string variable, as RFC 3339. Nothing when absent, of another type,
// unreadable or no such time; DataConversion when its bytes pass the bound
// of `budget`.
Result<std::optional<UtcDateTime>> read_time_variable(const NcFile& file, const std::string& name,
                                                      GridBudget& budget);

// The instant of "seconds since <date-time>": the date-time as RFC 3339, or
// as CF allows it, with a blank before the time, the time or its seconds
// left out, and a zone (Z, UTC or a signed or unsigned hh[:mm] offset, after
// an optional blank) that defaults to UTC. Nothing for any other text.
std::optional<UtcDateTime> parse_seconds_since(std::string_view units);

}  // namespace vorlan::cfradial1
