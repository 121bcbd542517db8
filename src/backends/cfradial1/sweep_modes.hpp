// The scan mode of each sweep, from the sweep_mode variable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "backends/cfradial1/nc_file.hpp"
#include "errors.hpp"
#include "records.hpp"
#include "util/grid_budget.hpp"

namespace vorlan::cfradial1 {

// One text per entry of sweep_mode's first dimension (none for a variable
// without dimensions): a netCDF string variable entry by entry, a character
// array (sweep, string_length) row by row with its blank padding cut; an
// entry that cannot be read, or a variable of another shape, gives
// "unknown". MissingVariable when the file has no sweep_mode; DataConversion
// when the texts, charged to `budget` with the bytes they are read from,
// pass its bound.
Result<std::vector<std::string>> read_sweep_modes(const NcFile& file, GridBudget& budget);

// The SweepMode a mode text names in any letter case (its label, or "ppi",
// "rhi", "sur", "vert", ...); 0 (azimuth_surveillance) for anything else,
// "unknown" included.
SweepMode sweep_mode_code(std::string_view text);

}  // namespace vorlan::cfradial1
