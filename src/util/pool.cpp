#include "pool.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <thread>

namespace vorlan::pool {
namespace {

tbb::task_arena& arena() {
    static tbb::task_arena instance(static_cast<int>(thread_count()));
    return instance;
}

}  // namespace

std::size_t thread_count() {
    static const std::size_t count = [] {
        unsigned n = std::thread::hardware_concurrency();
        return n == 0 ? std::size_t{1} : std::size_t{n};
    }();
    return count;
}

namespace detail {

void run_indexed(std::size_t n, void* context, bool (*item)(void*, std::size_t)) {
    if (n == 0) return;
    std::atomic<bool> stop{false};
    arena().execute([&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, 1), [&](const tbb::blocked_range<std::size_t>& r) {
            for (std::size_t i = r.begin(); i != r.end(); ++i) {
                if (stop.load(std::memory_order_relaxed)) return;
                if (!item(context, i)) stop.store(true, std::memory_order_relaxed);
            }
        });
    });
}

}  // namespace detail
}  // namespace vorlan::pool
