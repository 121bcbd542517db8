// How many workers the pool runs with.
#pragma once

#include <cstddef>

namespace vorlan::pool {

// Workers the pool runs with: VORLAN_NUM_THREADS, else the older
// VORLAN_THREADS, else the CPUs this process may use (affinity mask and
// cgroup CPU quota); read once per process. With 1, work runs on the caller.
std::size_t thread_count();

}  // namespace vorlan::pool
