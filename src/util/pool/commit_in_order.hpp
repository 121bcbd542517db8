// Items computed on the workers and committed one at a time in index order,
// never more than a window of them waiting: a step of millions of items
// keeps only what its commits keep.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "../../errors.hpp"
#include "for_each_index.hpp"

namespace vorlan::pool {
namespace detail {

// The shared state of one compute_and_commit_in_order step. Items of millions
// take a microsecond each: no lock is taken per item. Whoever holds
// `committing_` commits every ready item in order; a lane that marks one
// ready while it is held leaves it to the holder, who looks again after
// letting go.
template <class T, class E, class Commit>
class InOrderCommits {
public:
    InOrderCommits(std::size_t lookahead, Commit& commit)
        : window_(std::max<std::size_t>(lookahead, 1)), slots_(new Slot[window_]), commit_(commit) {}

    // Computes item i once it is within the window of the first item not yet
    // committed, then commits every ready item in order. False once no item
    // should start after it: a commit failed, or fails(value) says this one's
    // will. An exception from compute, fails or commit stops the step.
    template <class Compute, class Fails>
    bool run(std::size_t i, Compute& compute, Fails& fails) {
        try {
            wait_for_room(i);
            if (stopped_.load()) return false;
            Slot& slot = slot_of(i);
            slot.value.emplace(compute(i));
            const bool failing = fails(*slot.value);
            slot.ready.store(true);
            commit_ready();
            if (failing) return false;
        } catch (...) {
            stop_after_throw();
            throw;
        }
        return !stopped_.load();
    }

    // The first failed commit's failure, if any.
    Result<void, E> outcome() && {
        if (failure_) return std::move(*failure_);
        return Ok{};
    }

private:
    struct Slot {
        std::optional<T> value;
        std::atomic<bool> ready{false};
    };

    Slot& slot_of(std::size_t i) { return slots_[i % window_]; }

    void commit_ready() {
        while (!committing_.exchange(true)) {
            std::size_t at = committed_.load();
            while (!stopped_.load() && slot_of(at).ready.load()) commit(at++);
            committing_.store(false);
            if (stopped_.load() || !slot_of(at).ready.load()) return;
        }
    }

    void commit(std::size_t at) {
        Slot& slot = slot_of(at);
        T next = std::move(*slot.value);
        slot.value.reset();
        slot.ready.store(false);
        auto done = commit_(at, std::move(next));
        if (!done) {
            failure_ = std::move(done).error();
            stopped_.store(true);
        }
        committed_.store(at + 1);
        if (lanes_waiting_.load() != 0) committed_.notify_all();
    }

    void wait_for_room(std::size_t i) {
        for (std::size_t seen = committed_.load(); i >= seen + window_ && !stopped_.load(); seen = committed_.load()) {
            lanes_waiting_.fetch_add(1);
            committed_.wait(seen);
            lanes_waiting_.fetch_sub(1);
        }
    }

    // Lanes waiting on the items this one holds up must see the stop.
    void stop_after_throw() {
        stopped_.store(true);
        committed_.fetch_add(1);
        committed_.notify_all();
    }

    const std::size_t window_;
    const std::unique_ptr<Slot[]> slots_;
    Commit& commit_;
    std::atomic<std::size_t> committed_{0};
    std::atomic<std::size_t> lanes_waiting_{0};
    std::atomic<bool> committing_{false};
    std::atomic<bool> stopped_{false};
    std::optional<E> failure_;
};

}  // namespace detail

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
    detail::InOrderCommits<T, E, Commit> commits(lookahead, commit);
    (void)for_each_index<Stopped>(n, [&](std::size_t i) -> Result<void, Stopped> {
        if (!commits.run(i, compute, fails)) return Stopped{};
        return Ok{};
    });
    return std::move(commits).outcome();
}

}  // namespace vorlan::pool
