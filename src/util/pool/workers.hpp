// The process-wide worker threads: a oneTBB arena that survives fork().
#pragma once

#include <cstddef>

#include "step.hpp"

namespace vorlan::pool::detail {

// Runs a top-level step of `n` items on the workers and the calling thread,
// which must not be running an item itself; returns once every item taken
// has ended. Starts the workers on first use and again after a fork; waits
// while a fork is in progress. In a child forked while the workers could not
// be shut down, every item runs on the calling thread.
void run_on_workers(std::size_t n, void* context, Item item);

}  // namespace vorlan::pool::detail
