// One CfRadial1 field variable cut to a sweep's rays.
#pragma once

#include <cstddef>
#include <string>

#include "backends/cfradial1/nc_file.hpp"
#include "errors.hpp"
#include "records.hpp"

namespace vorlan::cfradial1 {

// Rays start..=end and gates 0..gates-1 of the two-dimensional variable
// `name` as float32, stored values unchanged (fill values kept, no scaling),
// with its units ("unknown" when unreadable), names and packing attributes.
// MissingVariable when absent, NetCdf when the selection cannot be read.
Result<MomentData> read_cfradial1_moment(const NcFile& file, const std::string& name, std::size_t start,
                                         std::size_t end, std::size_t gates);

}  // namespace vorlan::cfradial1
