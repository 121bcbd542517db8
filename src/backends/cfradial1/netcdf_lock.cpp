// The process-wide netCDF lock.
#include "backends/cfradial1/netcdf_lock.hpp"

namespace vorlan::cfradial1 {

std::recursive_mutex& netcdf_lock() noexcept {
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace vorlan::cfradial1
