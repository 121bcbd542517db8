// One CfRadial1 field variable cut to a sweep's rays.
#pragma once

#include <cstddef>
#include <string>

#include "backends/cfradial1/nc_file.hpp"
#include "backends/cfradial1/variables.hpp"
#include "errors.hpp"
#include "records.hpp"

namespace vorlan::cfradial1 {

// Rays start..=end and gates 0..gates-1 of the two-dimensional variable
// `name` as float32, stored values unchanged (fill values kept, no scaling),
// with its units ("unknown" when unreadable), names and packing attributes.
// MissingVariable when absent, NetCdf when the selection cannot be read.
Result<MomentData> read_cfradial1_moment(const NcFile& file, const std::string& name, std::size_t start,
                                         std::size_t end, std::size_t gates);

// The units ("unknown" when unreadable), CF names and packing attributes of
// a moment variable, set on `moment`; a failing lookup other than "not
// found" is NetCdf.
Result<void> read_moment_attributes(const Variable& variable, MomentData& moment);

}  // namespace vorlan::cfradial1
