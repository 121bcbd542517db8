// Texts stored in netCDF variables: fixed-width character arrays and netCDF
// strings, each library call under the netCDF lock.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "backends/cfradial1/variables.hpp"

namespace vorlan::cfradial1 {

// A fixed-width text field: up to its first zero byte, trailing blanks cut.
std::string_view fixed_width_view(std::string_view bytes);

// The same as UTF-8, invalid sequences replaced.
std::string fixed_width_text(std::string_view bytes);

// Every byte of a character variable, flattened in storage order, in a list
// charged to `budget` (DataConversion past its bound, or past
// MAX_READ_VALUES); none when the read fails.
Result<ChargedVector<char>> read_all_chars(const Variable& variable, GridBudget& budget);

// Entry `j` of a one-dimensional netCDF string variable, or the value of one
// without dimensions (`j` 0), up to its zero byte as UTF-8; nothing when the
// read or the release of the library's copy fails.
std::optional<std::string> read_string_entry(const Variable& variable, std::size_t j);

// Entries first..first+count-1 of a one-dimensional netCDF string variable
// in one library read, each handed to `take` up to its zero byte, as the
// library holds it (not checked as UTF-8); false, with nothing handed, when
// the read fails. The library's copies are released before it returns.
bool read_string_entries(const Variable& variable, std::size_t first, std::size_t count,
                         const std::function<void(std::string_view)>& take);

// How many entries of a string variable one read_string_entries may take:
// those never written hold its fill value, which costs the file one copy
// however many entries show it, so fewer the longer the fill.
std::size_t string_entries_per_read(const Variable& variable);

}  // namespace vorlan::cfradial1
