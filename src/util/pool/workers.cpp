// The process-wide oneTBB arena. oneTBB's worker threads do not survive
// fork(), and its copied state would leave a child hanging or running alone,
// so oneTBB is shut down completely before every fork and rebuilt on the next
// use, in the parent and in the child alike. finalize() can only do that when
// no other thread holds a reference to oneTBB, and every thread that enters
// oneTBB keeps one until it exits; so callers never enter it: one dispatcher
// thread of ours submits their work and is the thread that shuts it down.
#include "workers.hpp"

#include <pthread.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include "item_place.hpp"
#include "thread_count.hpp"

namespace vorlan::pool::detail {
namespace {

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

void run_on_workers(std::size_t n, void* context, Item item) {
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

}  // namespace vorlan::pool::detail
