// The process-wide worker pool and the order-keeping, first-error parallel
// map built on it. Workers never touch Python objects.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "../errors.hpp"

namespace vorlan::pool {

// Workers the pool runs with: VORLAN_NUM_THREADS, else the older
// VORLAN_THREADS, else the CPUs this process may use (affinity mask and
// cgroup CPU quota); read once per process. With 1, work runs on the caller.
std::size_t thread_count();

// Where a parallel step runs: on the workers and the calling thread, which
// takes items too until none is left, or all of it on the calling thread
// when its items are too small to pay for the hand-off (about 0.07 ms: an
// 18 KB SIGMET volume is built in 0.012 ms on one thread, 0.083 ms on the
// pool). Steps nested in an item the calling thread runs stay on it.
enum class Spread { Workers, CallingThread };

// Grids of fewer bytes than this, all items of a step together, are built
// faster on the calling thread than handed to the workers. The fuzzing build
// defines VORLAN_SPREAD_EVERY_STEP, so that its small inputs take the
// workers' paths (failures met out of order, stop after a failure) too.
#ifdef VORLAN_SPREAD_EVERY_STEP
inline constexpr std::size_t MIN_SPREAD_GRID_BYTES = 0;
#else
inline constexpr std::size_t MIN_SPREAD_GRID_BYTES = std::size_t{512} << 10;
#endif

inline Spread spread_for_grid_bytes(std::size_t bytes) noexcept {
    return bytes < MIN_SPREAD_GRID_BYTES ? Spread::CallingThread : Spread::Workers;
}

namespace detail {
// Where the current thread is running an item, so that a nested run stays
// where it is instead of waiting for the dispatcher (or the fork gate).
enum class ItemPlace { None, Serial, Arena };

// Sets the current thread's place until it goes.
class ItemScope {
public:
    explicit ItemScope(ItemPlace place) noexcept;
    ItemScope(const ItemScope&) = delete;
    ItemScope& operator=(const ItemScope&) = delete;
    ~ItemScope();

private:
    ItemPlace outer_;
};

// Calls item(context, i) for every i in [0, n), starting them in index order,
// until one call returns false; blocks until every started call has returned.
// Items after a false are not started, but every item of a lower index has
// been started by then and runs to its end. `item` must not throw. A step of
// one item runs on the calling thread. Creates the pool on first use and
// again after a fork.
void run_indexed(std::size_t n, void* context, bool (*item)(void*, std::size_t), Spread spread);
}  // namespace detail

// Returns the free pages of every malloc arena to the system: the workers'
// arenas would keep them from the calling thread. Takes milliseconds on a
// fragmented heap, so only worth it after much was freed.
void hand_back_freed_memory() noexcept;

// While one is alive, every step its thread starts runs on that thread in
// index order, and so do the steps nested in their items: as on one worker.
class OneWorkerScope {
public:
    OneWorkerScope() noexcept = default;
    OneWorkerScope(const OneWorkerScope&) = delete;
    OneWorkerScope& operator=(const OneWorkerScope&) = delete;

private:
    detail::ItemScope scope_{detail::ItemPlace::Serial};
};

// Runs step(), a parallel step whose items share a bound (a budget, a row
// count) and whose outcome holds all it builds. Which item passes the bound
// first hangs on the order they ran in, so when bound_passed() says one did,
// the outcome is dropped, rewind() sets the bound back to where step()
// started (and may hand back what the first run freed), and step() runs again
// under a OneWorkerScope: it comes out as on one worker.
template <class Step, class Passed, class Rewind>
std::invoke_result_t<Step&> run_bounded_step(Step&& step, Passed&& bound_passed, Rewind&& rewind) {
    if (thread_count() < 2) return step();
    {
        auto outcome = step();
        if (!bound_passed()) return outcome;
    }
    rewind();
    const OneWorkerScope one_worker;
    return step();
}

// Runs body(i) -> Result<void, E> for each i in [0, n), started in index
// order. After a failure no new item starts; the failure returned is that of
// the lowest index among the items run, which is the one a run on one thread
// meets first (every item below a failed one has run), so that the same
// input fails the same way on any number of workers. An exception thrown by
// body counts as that item's failure: it is carried to the caller's thread
// and rethrown there once every worker has stopped.
template <class E, class Body>
Result<void, E> for_each_index(std::size_t n, Body&& body, Spread spread = Spread::Workers) {
    struct Context {
        Body& body;
        std::mutex mutex;
        std::size_t failed_at;  // n while no item has failed
        std::optional<E> error;
        std::exception_ptr exception;

        // Keeps the failure of the lowest index; called with either one set.
        void fail(std::size_t i, std::optional<E> item_error, std::exception_ptr item_exception) {
            std::lock_guard lock(mutex);
            if (i > failed_at) return;
            failed_at = i;
            error = std::move(item_error);
            exception = std::move(item_exception);
        }
    } context{body, {}, n, {}, {}};
    detail::run_indexed(
        n, &context,
        [](void* raw, std::size_t i) -> bool {
            auto& ctx = *static_cast<Context*>(raw);
            try {
                auto status = ctx.body(i);
                if (status) return true;
                ctx.fail(i, std::move(status).error(), nullptr);
            } catch (...) {
                ctx.fail(i, std::nullopt, std::current_exception());
            }
            return false;
        },
        spread);
    if (context.exception) std::rethrow_exception(context.exception);
    if (context.error) return std::move(*context.error);
    return Ok{};
}

// Like for_each_index with body(i) -> Result<T, E>, the items started in the
// order of `start_order`, a permutation of [0, n) (largest first, say, so that
// no large item is left to run alone at the end); the values come back in
// index order. The failure returned is that of the item earliest in
// `start_order` among those run, as a run on one thread meets it.
template <class T, class E, class Body>
Result<std::vector<T>, E> map_index_started_in(std::span<const std::size_t> start_order, Body&& body,
                                               Spread spread = Spread::Workers) {
    const std::size_t n = start_order.size();
    // A pointer per item until it is done: items that fail early (a buffer of
    // a million empty records, say) must not cost a whole value each first.
    std::vector<std::unique_ptr<T>> slots(n);
    auto status = for_each_index<E>(
        n,
        [&](std::size_t k) -> Result<void, E> {
            const std::size_t i = start_order[k];
            auto result = body(i);
            if (!result) return std::move(result).error();
            slots[i] = std::make_unique<T>(std::move(result).value());
            return Ok{};
        },
        spread);
    if (!status) return std::move(status).error();
    std::vector<T> values;
    values.reserve(n);
    for (auto& slot : slots) {
        values.push_back(std::move(*slot));
        slot.reset();
    }
    return values;
}

// map_index_started_in with the items started in index order.
template <class T, class E, class Body>
Result<std::vector<T>, E> map_index(std::size_t n, Body&& body, Spread spread = Spread::Workers) {
    std::vector<std::size_t> in_order(n);
    std::iota(in_order.begin(), in_order.end(), std::size_t{0});
    return map_index_started_in<T, E>(in_order, std::forward<Body>(body), spread);
}

// Runs compute(i) -> T for each i in [0, n) on the workers, started in index
// order and never more than `lookahead` items past the first one not yet
// committed, and commit(i, T&&) -> Result<void, E> for every item in index
// order, one at a time, on whichever lane finished the item that let it
// commit. The first failed commit ends the step with its failure and no item
// starts after it; nor after an item whose value fails(value) says must fail
// its commit. Whatever limit commit checks (a budget, a count) is met at
// the same item on any number of workers, and at most `lookahead` values wait
// uncommitted (plus one in each running item), so that a step of millions of
// items keeps only what commit keeps.
template <class T, class E, class Compute, class Fails, class Commit>
Result<void, E> compute_and_commit_in_order(std::size_t n, std::size_t lookahead, Compute&& compute, Fails&& fails,
                                            Commit&& commit) {
    struct Stopped {};
    struct Slot {
        std::optional<T> value;
        std::atomic<bool> ready{false};
    };
    const std::size_t window = std::max<std::size_t>(lookahead, 1);
    const std::unique_ptr<Slot[]> slots(new Slot[window]);
    // Items of millions take a microsecond each: no lock is taken per item.
    // Whoever holds `committing` commits every ready item in order; a lane
    // that marks one ready while it is held leaves it to the holder, who
    // looks again after letting go.
    std::atomic<std::size_t> committed{0};
    std::atomic<std::size_t> lanes_waiting{0};
    std::atomic<bool> committing{false};
    std::atomic<bool> stopped{false};
    std::optional<E> failure;
    const auto wake_waiting = [&] {
        if (lanes_waiting.load() != 0) committed.notify_all();
    };
    const auto commit_ready = [&] {
        while (!committing.exchange(true)) {
            std::size_t at = committed.load();
            while (!stopped.load() && slots[at % window].ready.load()) {
                Slot& slot = slots[at % window];
                T next = std::move(*slot.value);
                slot.value.reset();
                slot.ready.store(false);
                auto done = commit(at, std::move(next));
                if (!done) {
                    failure = std::move(done).error();
                    stopped.store(true);
                }
                committed.store(++at);
                wake_waiting();
            }
            committing.store(false);
            if (stopped.load() || !slots[at % window].ready.load()) return;
        }
    };
    const auto wait_for_room = [&](std::size_t i) {
        for (std::size_t seen = committed.load(); i >= seen + window && !stopped.load(); seen = committed.load()) {
            lanes_waiting.fetch_add(1);
            committed.wait(seen);
            lanes_waiting.fetch_sub(1);
        }
    };
    auto status = for_each_index<Stopped>(n, [&](std::size_t i) -> Result<void, Stopped> {
        try {
            wait_for_room(i);
            if (stopped.load()) return Stopped{};
            slots[i % window].value.emplace(compute(i));
            const bool failing = fails(*slots[i % window].value);
            slots[i % window].ready.store(true);
            commit_ready();
            if (failing) return Stopped{};
        } catch (...) {
            // Lanes waiting on the items this one holds up must see the stop.
            stopped.store(true);
            committed.fetch_add(1);
            committed.notify_all();
            throw;
        }
        if (stopped.load()) return Stopped{};
        return Ok{};
    });
    (void)status;
    if (failure) return std::move(*failure);
    return Ok{};
}

// The indices [0, n) ordered by cost_of(i), largest first (ties in index
// order): a start order for map_index_started_in.
template <class CostOf>
std::vector<std::size_t> largest_first(std::size_t n, CostOf&& cost_of) {
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::vector<std::size_t> cost(n);
    for (std::size_t i = 0; i < n; ++i) cost[i] = cost_of(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return cost[a] > cost[b]; });
    return order;
}

}  // namespace vorlan::pool
