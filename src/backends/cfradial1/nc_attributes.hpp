// Reading netCDF attributes as the texts and numbers CfRadial1 needs.
#pragma once

#include <optional>
#include <string>

#include "backends/cfradial1/nc_file.hpp"
#include "errors.hpp"

namespace vorlan::cfradial1 {

// The attribute `name` of variable `varid` (NC_GLOBAL for the group itself)
// of `group` as text: a character attribute cut at its first zero byte, a
// list of unsigned bytes, both as UTF-8 with invalid sequences replaced, or a
// single unsigned byte in decimal. Nothing when absent, of another type or
// unreadable; a failing lookup other than "not found" is NetCdf.
Result<std::optional<std::string>> read_text_attribute(int group, int varid, const std::string& name);

// Only a character attribute, as above; nothing for any other kind.
Result<std::optional<std::string>> read_char_attribute(int group, int varid, const std::string& name);

// Only an attribute holding exactly one 32-bit float.
Result<std::optional<float>> read_single_float_attribute(int group, int varid, const std::string& name);

// Only an attribute holding exactly one value of a numeric type that a
// 32-bit float holds exactly: every 8- and 16-bit integer, a wider integer
// or a double when converting it to float and back gives it again, and a
// NaN (as NaN).
Result<std::optional<float>> read_single_exact_float_attribute(int group, int varid, const std::string& name);

// A global text attribute; `name` may lead with "/"-separated group names,
// a missing group giving nothing.
Result<std::optional<std::string>> read_global_text(const NcFile& file, const std::string& name);

}  // namespace vorlan::cfradial1
