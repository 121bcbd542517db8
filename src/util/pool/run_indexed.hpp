// The one primitive every parallel algorithm of the pool runs on.
#pragma once

#include <cstddef>

#include "spread.hpp"

namespace vorlan::pool::detail {

// Calls item(context, i) for every i in [0, n), starting them in index order,
// until one call returns false; blocks until every started call has returned.
// Items after a false are not started, but every item of a lower index has
// been started by then and runs to its end. `item` must not throw. A step of
// one item runs on the calling thread. Creates the pool on first use and
// again after a fork.
void run_indexed(std::size_t n, void* context, bool (*item)(void*, std::size_t), Spread spread);

}  // namespace vorlan::pool::detail
