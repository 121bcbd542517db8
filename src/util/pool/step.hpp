// One parallel step as the lanes that run it see it.
#pragma once

#include <atomic>
#include <cstddef>

namespace vorlan::pool::detail {

using Item = bool (*)(void*, std::size_t);

// Its items are taken in index order by whichever lane asks first, the
// caller's own among them, so that a step never waits on a sleeping worker
// (waking one took 2-3 ms on our VM after a pause) while its caller could be
// running items; a worker that arrives once every item is taken leaves at
// once. The workers' task holds it too and may start after the caller has
// returned, so it never touches `context` unless it takes an item, which it
// cannot do then.
struct Step {
    Step(std::size_t items, void* item_context, Item run_item) : n(items), context(item_context), item(run_item) {}
    const std::size_t n;
    void* const context;
    const Item item;
    std::atomic<std::size_t> next{0};       // n or more once none is left, or after a failure
    std::atomic<std::size_t> lanes_in{0};  // lanes that may still take an item
};

// Takes and runs items of `step` until none is left or one fails. A lane
// counts itself in before it takes any, so the caller, once it has seen no
// item left, knows every item taken has ended when no lane is in.
void take_items(Step& step);

// Runs `step` on the oneTBB arena the calling thread is in: one lane per
// worker at most, each taking items as above.
void run_parallel_for(Step& step);

// Runs every item of a step on the calling thread, in index order, until one
// fails.
void run_serially(std::size_t n, void* context, Item item);

}  // namespace vorlan::pool::detail
