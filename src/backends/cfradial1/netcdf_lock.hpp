// The one process-wide lock every netCDF-C (and so HDF5) call is made under:
// neither library is safe to enter from two threads at once.
#pragma once

#include <mutex>
#include <utility>

namespace vorlan::cfradial1 {

// Recursive, so a thread already holding it may take it again. Lives as long
// as the process.
std::recursive_mutex& netcdf_lock() noexcept;

// Switches HDF5's automatic error printing off for the calling thread, once
// per thread; the caller holds the lock. HDF5 keeps its error stacks per
// thread, and netCDF silences only the thread that first opened a file, so
// every other thread would print a diagnostic for each failed lookup.
void silence_hdf5_errors_for_this_thread() noexcept;

// Runs one library call with the lock held, and only that call: reads of
// several threads interleave between calls, never inside one. Errors still
// come back as statuses.
template <class Call>
auto locked(Call&& call) {
    std::lock_guard<std::recursive_mutex> guard(netcdf_lock());
    silence_hdf5_errors_for_this_thread();
    return std::forward<Call>(call)();
}

}  // namespace vorlan::cfradial1
