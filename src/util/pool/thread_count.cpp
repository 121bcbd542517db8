// The worker count, read from the environment once per process.
#include "thread_count.hpp"

#include "../thread_budget.hpp"

namespace vorlan::pool {

std::size_t thread_count() {
    static const std::size_t count = configured_thread_count();
    return count;
}

}  // namespace vorlan::pool
