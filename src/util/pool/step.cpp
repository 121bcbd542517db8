// The lanes of a parallel step: the caller's, the arena's, or the caller's
// alone.
#include "step.hpp"

#include <algorithm>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "item_place.hpp"
#include "thread_count.hpp"

namespace vorlan::pool::detail {

void take_items(Step& step) {
    step.lanes_in.fetch_add(1);
    while (true) {
        const std::size_t i = step.next.fetch_add(1);
        if (i >= step.n) break;
        if (!step.item(step.context, i)) {
            step.next.store(step.n);
            break;
        }
    }
    if (step.lanes_in.fetch_sub(1) == 1) step.lanes_in.notify_all();
}

// Items start in index order, each taken by the next free lane, so that items
// a caller puts first (the largest) never wait behind later ones; a failed
// item stops the lanes from taking more. Every lower index was taken before
// it, so those items still run to their end.
void run_parallel_for(Step& step) {
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, std::min(step.n, thread_count()), 1),
        [&](const tbb::blocked_range<std::size_t>&) {
            const ItemScope scope(ItemPlace::Arena);
            take_items(step);
        },
        tbb::simple_partitioner());
}

void run_serially(std::size_t n, void* context, Item item) {
    const ItemScope scope(ItemPlace::Serial);
    for (std::size_t i = 0; i < n; ++i)
        if (!item(context, i)) return;
}

}  // namespace vorlan::pool::detail
