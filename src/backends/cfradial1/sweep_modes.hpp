// The scan mode of each sweep, from the sweep_mode variable.
#pragma once

#include <string_view>

#include "backends/cfradial1/nc_file.hpp"
#include "backends/cfradial1/variables.hpp"
#include "errors.hpp"
#include "records.hpp"
#include "util/charged_allocator.hpp"

namespace vorlan::cfradial1 {

// The mode of each entry of sweep_mode's first dimension (none for a
// variable without dimensions), as sweep_mode_code names its text: a netCDF
// string variable entry by entry, a character array (sweep, string_length)
// row by row with its blank padding cut; an entry that cannot be read, or a
// variable of another shape, is "unknown". MissingVariable when the file has
// no sweep_mode; DataConversion when the list, or the bytes of a character
// array, charged to `budget`, pass its bound.
Result<ChargedVector<SweepMode>> read_sweep_modes(const NcFile& file, GridBudget& budget);

// How many modes read_sweep_modes gives for the sweep_mode variable: its
// first dimension's length, none without dimensions; DataConversion past
// MAX_READ_VALUES.
Result<std::size_t> sweep_mode_entries(const Variable& variable);

// The SweepMode a mode text names in any letter case (its label, or "ppi",
// "rhi", "sur", "vert", ...); 0 (azimuth_surveillance) for anything else,
// "unknown" included.
SweepMode sweep_mode_code(std::string_view text);

}  // namespace vorlan::cfradial1
