// The one process-wide lock every netCDF-C (and so HDF5) call is made under:
// neither library is safe to enter from two threads at once.
#pragma once

#include <mutex>
#include <utility>

namespace vorlan::cfradial1 {

// Recursive, so a thread already holding it may take it again. Lives as long
// as the process.
std::recursive_mutex& netcdf_lock() noexcept;

// Runs one library call with the lock held, and only that call: reads of
// several threads interleave between calls, never inside one.
template <class Call>
auto locked(Call&& call) {
    std::lock_guard<std::recursive_mutex> guard(netcdf_lock());
    return std::forward<Call>(call)();
}

}  // namespace vorlan::cfradial1
