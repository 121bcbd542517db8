// Where a parallel step runs: on the calling thread, in the arena a worker's
// item is running in, or handed to the workers.
#include "run_indexed.hpp"

#include "item_place.hpp"
#include "step.hpp"
#include "thread_count.hpp"
#include "workers.hpp"

namespace vorlan::pool::detail {

void run_indexed(std::size_t n, void* context, Item item, Spread spread) {
    if (n == 0) return;
    // One item gains nothing from a hand-off; steps nested in it may still
    // spread.
    if (n == 1) {
        (void)item(context, 0);
        return;
    }
    // A nested run stays on its thread's place; the outer run keeps the arena
    // alive and the fork gate closed.
    const ItemPlace place = current_item_place();
    if (place == ItemPlace::Arena && spread == Spread::Workers) {
        Step step(n, context, item);
        return run_parallel_for(step);
    }
    if (place != ItemPlace::None || spread == Spread::CallingThread || thread_count() < 2)
        return run_serially(n, context, item);
    run_on_workers(n, context, item);
}

}  // namespace vorlan::pool::detail
