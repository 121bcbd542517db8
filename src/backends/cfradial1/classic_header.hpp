// A bound check on classic-format netCDF headers, made before the library
// opens the file: the library allocates from the header's counts as it reads
// them, and reads data past the end of the file as zeros, so a few bytes of
// header could claim gigabytes.
#pragma once

#include <cstdint>

#include "errors.hpp"

namespace vorlan::cfradial1 {

// Walks the header of a classic-format file ("CDF" then 1, 2 or 5: 32-bit
// counts, 64-bit offsets, 64-bit counts) once, from its first bytes through
// the dimension, global attribute and variable lists. `fd` is the file opened
// for reading and `size_bytes` its size. Fails with NetCdf naming the field
// when a count or a name or value length asks for more bytes than the file has
// left after it, when a name is longer than NC_MAX_NAME, when the header
// ends early or holds an unknown list tag or attribute type, when a
// variable has a type the library gives no size or a size (per record for a
// record variable) past 63 bits, or when a variable's data (every record of
// a record variable) ends past the end of the file, naming the variable and
// its layout; with Io when a
// read fails. Any other file passes unread. Reads through a 4 KiB window with
// pread; calls no netCDF function.
Result<void> check_classic_header(int fd, std::uint64_t size_bytes);

}  // namespace vorlan::cfradial1
