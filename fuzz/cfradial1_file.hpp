// The CfRadial1 backend reads paths only: inputs go through temporary files
// that are scanned, read, and read sweep by sweep, checked against each
// other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "backends/cfradial1/backend.hpp"
#include "cross_checks.hpp"
#include "invariants.hpp"
#include "temporary_file.hpp"

namespace vorlan::fuzz {

inline std::string temporary_netcdf_path() { return temporary_path(".nc"); }

inline void read_cfradial1_file(const std::string& path) {
    const cfradial1::CfRadial1Backend backend;
    if (check_path_reads(backend, path)) return;
    // One sweep reads even where the whole read fails for the metadata.
    auto sweep = backend.read_sweep(path, 0);
    if (sweep) check_sweep(*sweep);
}

// Whether the input starts like a classic netCDF file ("CDF" 1, 2 or 5).
inline bool is_classic_netcdf(const std::uint8_t* data, std::size_t size) {
    return size >= 4 && data[0] == 'C' && data[1] == 'D' && data[2] == 'F' &&
           (data[3] == 1 || data[3] == 2 || data[3] == 5);
}

}  // namespace vorlan::fuzz
