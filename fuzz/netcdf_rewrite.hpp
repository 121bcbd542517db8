// Rewriting an open netCDF file in another format through netCDF-C itself:
// the narrowed netCDF-4 harness and the classic seeds both need it.
#pragma once

#include <cstddef>
#include <string>

namespace vorlan::fuzz {

struct RewriteOptions {
    int format = 0;  // nc_create mode: 0 (CDF-1), NC_64BIT_OFFSET, NC_64BIT_DATA or NC_NETCDF4
    // Global time_coverage_start/end attributes from the char variables of
    // those names, where only the variables exist.
    bool coverage_from_variables = false;
    // Variables whose values together pass this are not rewritten at all.
    std::size_t max_value_bytes = std::size_t{64} << 20;
};

// Writes the dimensions, attributes and variables of `ncid` to a new file at
// `target`. In the classic formats a string attribute of one value becomes
// a char attribute; other attributes and variables of a type the format
// lacks are left out. False on any library failure or too many values (the
// target may then be partial).
bool rewrite_netcdf(int ncid, const std::string& target, const RewriteOptions& options);

}  // namespace vorlan::fuzz
