// The process-wide netCDF lock.
#include "backends/cfradial1/netcdf_lock.hpp"

#include <hdf5.h>

namespace vorlan::cfradial1 {

std::recursive_mutex& netcdf_lock() noexcept {
    // Built on first use, which the language makes thread-safe, so every caller shares one mutex.
    static std::recursive_mutex lock;
    return lock;
}

void silence_hdf5_errors_for_this_thread() noexcept {
    // The flag is per thread, so each thread calls H5Eset_auto2 just once.
    thread_local bool silenced = false;
    if (silenced) return;
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    silenced = true;
}

}  // namespace vorlan::cfradial1
