// The process-wide oneTBB arena. oneTBB's worker threads do not survive
// fork(), and its copied state would leave a child hanging or running alone,
// so oneTBB is shut down completely before every fork and rebuilt on the next
// use, in the parent and in the child alike. finalize() can only do that when
// no other thread holds a reference to oneTBB, and every thread that enters
// oneTBB keeps one until it exits; so callers never enter it: one dispatcher
// thread of ours submits their work and is the thread that shuts it down.
#include "pool.hpp"

#include <malloc.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "thread_budget.hpp"

namespace vorlan::pool {
namespace {

using Item = bool (*)(void*, std::size_t);

// One parallel step. Its items are taken in index order by whichever lane
// asks first, the caller's own among them, so that a step never waits on a
// sleeping worker (waking one took 2-3 ms on our VM after a pause) while its
// caller could be running items; a worker that arrives once every item is
// taken leaves at once. The workers' task holds it too and may start after
// the caller has returned, so it never touches `context` unless it takes an
// item, which it cannot do then.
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

struct Pool {
    std::mutex mutex;
    std::condition_variable wake_dispatcher;
    std::condition_variable idle;
    std::deque<std::shared_ptr<Step>> queue;
    // Steps whose workers' task may still run, held here and not only in
    // oneTBB's memory, which leak checkers do not see into.
    std::list<std::shared_ptr<Step>> in_arena;
    std::thread dispatcher;
    // Set once the dispatcher has brought oneTBB up: a caller that starts it
    // waits for that, so that the process cannot exit (and destroy oneTBB's
    // statics) while oneTBB is being set up.
    bool dispatcher_ready = false;
    std::condition_variable dispatcher_up;
    bool stopping = false;
    std::size_t active_runs = 0;  // top-level runs in progress
    bool forking = false;
    bool shut_down_cleanly = true;  // outcome of the dispatcher's last finalize()
    // Set in a child forked while oneTBB could not be shut down: oneTBB's state
    // there is unusable for good, so work runs on the calling thread.
    bool serial_only = false;
};

Pool& pool() {
    // Never destroyed: the dispatcher may still run at exit.
    static Pool* instance = new Pool;
    return *instance;
}

using detail::ItemPlace;
using detail::ItemScope;
thread_local ItemPlace item_place = ItemPlace::None;

void run_serially(std::size_t n, void* context, Item item) {
    const ItemScope scope(ItemPlace::Serial);
    for (std::size_t i = 0; i < n; ++i)
        if (!item(context, i)) return;
}

// Runs inside the arena. Items start in index order, each taken by the next
// free lane, so that items a caller puts first (the largest) never wait
// behind later ones; a failed item stops the lanes from taking more. Every
// lower index was taken before it, so those items still run to their end.
void run_parallel_for(Step& step) {
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, std::min(step.n, thread_count()), 1),
        [&](const tbb::blocked_range<std::size_t>&) {
            const ItemScope scope(ItemPlace::Arena);
            take_items(step);
        },
        tbb::simple_partitioner());
}

void shut_down_at_exit();

void dispatch(Pool& p) {
    const auto threads = thread_count();
    tbb::task_scheduler_handle scheduler{tbb::attach{}};
    {
        // Every slot goes to a worker, as no caller joins the arena; oneTBB
        // keeps one slot of this limit for a calling thread, hence + 1.
        const tbb::global_control parallelism(tbb::global_control::max_allowed_parallelism, threads + 1);
        tbb::task_arena arena(static_cast<int>(threads), 0);
        arena.initialize();
        // Registered once oneTBB is up, so that it runs before oneTBB's own
        // statics are destroyed.
        static const bool shuts_down_at_exit = std::atexit(shut_down_at_exit) == 0;
        (void)shuts_down_at_exit;
        std::unique_lock lock(p.mutex);
        p.dispatcher_ready = true;
        p.dispatcher_up.notify_all();
        while (true) {
            p.wake_dispatcher.wait(lock, [&] { return p.stopping || !p.queue.empty(); });
            if (p.queue.empty()) break;
            // Items never throw; should this or oneTBB fail to run the
            // lanes, the caller's own lane runs every item.
            std::list<std::shared_ptr<Step>>::iterator held;
            try {
                held = p.in_arena.insert(p.in_arena.end(), std::move(p.queue.front()));
            } catch (...) {
                p.queue.pop_front();
                continue;
            }
            p.queue.pop_front();
            lock.unlock();
            const auto let_go = [&p, held] {
                std::lock_guard guard(p.mutex);
                p.in_arena.erase(held);
            };
            try {
                arena.enqueue([step = held->get(), let_go] {
                    try {
                        run_parallel_for(*step);
                    } catch (...) {
                    }
                    let_go();
                });
            } catch (...) {
                let_go();
            }
            lock.lock();
        }
        lock.unlock();
        arena.terminate();
    }
    const bool clean = tbb::finalize(scheduler, std::nothrow);
    std::lock_guard lock(p.mutex);
    p.shut_down_cleanly = clean;
    // After a clean shutdown every task has run or been dropped with the
    // arena; after another, some may still run, and their steps are kept
    // alive for good.
    if (!clean)
        for (const auto& step : p.in_arena) new std::shared_ptr<Step>(step);
    p.in_arena.clear();
}

// Stops the dispatcher, which joins every oneTBB worker. Needs no runs active.
void stop_dispatcher(Pool& p, std::unique_lock<std::mutex>& lock) {
    if (!p.dispatcher.joinable()) return;
    p.stopping = true;
    p.wake_dispatcher.notify_one();
    lock.unlock();
    p.dispatcher.join();
    lock.lock();
    p.stopping = false;
}

// A step's task may still run after its caller has returned, and oneTBB's
// workers must not be running one while its statics are destroyed: at exit
// the pool shuts down as before a fork, unless a run is still in progress
// on another thread.
void shut_down_at_exit() {
    Pool& p = pool();
    std::unique_lock lock(p.mutex);
    if (p.active_runs == 0) stop_dispatcher(p, lock);
}

void before_fork() {
    Pool& p = pool();
    std::unique_lock lock(p.mutex);
    p.forking = true;
    p.idle.wait(lock, [&] { return p.active_runs == 0; });
    stop_dispatcher(p, lock);
}

void after_fork_in_parent() {
    Pool& p = pool();
    {
        std::lock_guard lock(p.mutex);
        // Shut down cleanly or not, oneTBB stays usable in the parent.
        p.forking = false;
    }
    p.idle.notify_all();
}

void after_fork_in_child() {
    Pool& p = pool();
    // Only this thread exists now; another thread may have held these.
    new (&p.mutex) std::mutex;
    new (&p.in_arena) std::list<std::shared_ptr<Step>>;
    new (&p.dispatcher_up) std::condition_variable;
    new (&p.wake_dispatcher) std::condition_variable;
    new (&p.idle) std::condition_variable;
    p.forking = false;
    p.active_runs = 0;
    p.serial_only = p.serial_only || !p.shut_down_cleanly;
}

// Registered as the library loads: registering on first use left a child
// forked mid-registration waiting for ever on the registering thread.
[[maybe_unused]] const int fork_handlers_registered =
    ::pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);

// Hands `step` to the dispatcher, starting it when needed, takes items
// itself, and returns once every item taken has ended.
void run_with_workers(Pool& p, std::unique_lock<std::mutex>& lock, const std::shared_ptr<Step>& step) {
    if (!p.dispatcher.joinable()) {
        p.dispatcher_ready = false;
        p.dispatcher = std::thread([&p] { dispatch(p); });
        p.dispatcher_up.wait(lock, [&] { return p.dispatcher_ready; });
    }
    p.queue.push_back(step);
    p.wake_dispatcher.notify_one();
    lock.unlock();
    {
        // Steps nested in the caller's items run where they are, as in a
        // worker's, but on this thread alone.
        const ItemScope scope(ItemPlace::Serial);
        take_items(*step);
    }
    for (std::size_t in = step->lanes_in.load(); in != 0; in = step->lanes_in.load()) step->lanes_in.wait(in);
}

}  // namespace

std::size_t thread_count() {
    static const std::size_t count = configured_thread_count();
    return count;
}

namespace detail {

ItemScope::ItemScope(ItemPlace place) noexcept : outer_(item_place) { item_place = place; }

ItemScope::~ItemScope() { item_place = outer_; }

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
    if (item_place == ItemPlace::Arena && spread == Spread::Workers) {
        Step step(n, context, item);
        return run_parallel_for(step);
    }
    if (item_place != ItemPlace::None || spread == Spread::CallingThread || thread_count() < 2)
        return run_serially(n, context, item);

    Pool& p = pool();
    std::unique_lock lock(p.mutex);
    p.idle.wait(lock, [&] { return !p.forking; });
    ++p.active_runs;
    struct Leave {
        Pool& p;
        std::unique_lock<std::mutex>& lock;
        ~Leave() {
            if (!lock.owns_lock()) lock.lock();
            if (--p.active_runs == 0) p.idle.notify_all();
        }
    } leave{p, lock};
    if (p.serial_only) {
        lock.unlock();
        return run_serially(n, context, item);
    }
    run_with_workers(p, lock, std::make_shared<Step>(n, context, item));
}

}  // namespace detail

void hand_back_freed_memory() noexcept { malloc_trim(0); }
}  // namespace vorlan::pool
