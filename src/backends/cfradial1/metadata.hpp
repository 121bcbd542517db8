// The volume metadata of a CfRadial1 file: global attributes, site position,
// time coverage and the sweep inventory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/cfradial1/nc_file.hpp"
#include "errors.hpp"
#include "records.hpp"
#include "util/grid_budget.hpp"

namespace vorlan::cfradial1 {

// The VolumeMetadata of an open file; one sweep per sweep_number value. The
// coverage times come from read_time_coverage (MissingAttribute when the
// file holds none); latitude, longitude, altitude, sweep_number and
// fixed_angle must exist (MissingVariable) and be readable (NetCdf). The
// attributes hold "time_units", the time variable's units text, when it has
// one. The variables read, the sweep names and the angles are charged to
// `budget` (DataConversion past its bound).
Result<VolumeMetadata> read_cfradial1_metadata(const NcFile& file, GridBudget& budget);

// An RFC 3339 date-time converted to UTC; nothing for any other text.
std::optional<UtcDateTime> parse_time_coverage(std::string_view text);

// "fixed", "vehicle", "ship", "aircraft", "satellite" in any letter case.
std::optional<PlatformType> platform_type_code(std::string_view text);

// Value 0 of the volume_number variable (MissingVariable when absent).
Result<std::int32_t> read_volume_number(const NcFile& file);

// "sweep_0" .. "sweep_{n-1}".
std::vector<std::string> cfradial1_sweep_names(std::size_t n);

// `text` with ASCII letters lowercased. Every keyword the backend compares
// with is ASCII without a "k", and the only non-ASCII character whose full
// Unicode lowercase is one ASCII letter is the Kelvin sign (to "k"), so for
// these comparisons this equals full Unicode lowercasing.
std::string lowercase_for_keywords(std::string_view text);

}  // namespace vorlan::cfradial1
