/*
 * Exercises the pool's parallel steps, run by worker threads and by the caller itself: results
 * stay in index order whatever order items start or finish in, commits follow index order within a
 * window, no new item starts after a failure, and the failure returned or rethrown is the one a
 * single worker would meet first. Item exceptions reach the caller only after running items stop,
 * and the pool keeps working through nesting, concurrent callers and fork. Checks that need two
 * pool threads skip otherwise; each forked child sets an alarm so that a hang ends as a signal the
 * parent reports.
 */
#include "util/pool.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vorlan::pool {
namespace {

using Clock = std::chrono::steady_clock;

// True when two items of one parallel step ran at the same time on different
// threads, waiting at most `patience` for a second thread to show up.
bool runs_in_parallel(std::chrono::seconds patience = std::chrono::seconds(20)) {
    // Each item spins until some item sees another inside at the same time; that sets overlapped
    // and lets every spinning item go. Past the deadline each remaining item returns at once, so a
    // serial pool spends about `patience` before this gives false.
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    const auto deadline = Clock::now() + patience;
    auto status = for_each_index<RadarError>(64, [&](std::size_t) -> Result<void> {
        ++inside;
        while (!overlapped && Clock::now() < deadline) {
            if (inside.load() > 1) overlapped = true;
            std::this_thread::yield();
        }
        --inside;
        return Ok{};
    });
    return status.ok() && overlapped;
}

TEST(Pool, MapKeepsIndexOrder) {
    auto squares = map_index<std::uint64_t, RadarError>(10'000, [](std::size_t i) -> Result<std::uint64_t> {
        // 10,000 squared fits easily in 64 bits; each square sitting at its own index shows values
        // are placed by index, not by finish time.
        return std::uint64_t{i} * i;
    });
    ASSERT_TRUE(squares.ok());
    ASSERT_EQ(squares->size(), 10'000u);
    for (std::size_t i = 0; i < squares->size(); ++i) ASSERT_EQ((*squares)[i], std::uint64_t{i} * i);

    // A step of no items succeeds with an empty vector.
    auto none = map_index<int, RadarError>(0, [](std::size_t) -> Result<int> { return 1; });
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
}

// Items slow in reverse order, so that on several workers later ones end
// first; commits still come in index order, no item runs further ahead of
// the commits than the window allows, and the first failed commit is the
// outcome, with no item started after it.
TEST(Pool, CommitsInIndexOrderWithinTheWindow) {
    constexpr std::size_t n = 2000;
    constexpr std::size_t window = 4;
    std::atomic<std::size_t> committed{0};
    std::atomic<std::size_t> furthest_ahead{0};
    std::atomic<std::size_t> last_started{0};
    std::vector<std::size_t> order;
    const auto compute = [&](std::size_t i) {
        last_started = std::max(last_started.load(), i);
        // Clamped at zero so that the unsigned subtraction cannot wrap.
        const std::size_t ahead = i - std::min(i, committed.load());
        std::size_t seen = furthest_ahead.load();
        while (ahead > seen && !furthest_ahead.compare_exchange_weak(seen, ahead)) {
        }
        // Every eighth item sleeps, so on several workers the items after it finish first and have
        // to wait for its commit.
        if (i % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        return i * 3;
    };
    const auto commit = [&](std::size_t i, std::size_t&& value) -> Result<void> {
        order.push_back(value / 3);
        committed = i + 1;
        // The value is pushed before this commit fails, so order holds 0 to 1500, 1501 values.
        if (i == 1500) return RadarError::decode("commit 1500");
        return Ok{};
    };
    // No value is flagged as sure to fail, so only the commit at 1500 stops the run.
    const auto never = [](const std::size_t&) { return false; };
    auto outcome = compute_and_commit_in_order<std::size_t, RadarError>(n, window, compute, never, commit);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().display(), "Decode error: commit 1500");
    ASSERT_EQ(order.size(), 1501u);
    for (std::size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], i);
    // With a window of 4, no item starts 4 or more past the commit count, and none past index 1503
    // once commit 1500 has failed.
    EXPECT_LT(furthest_ahead.load(), window);
    EXPECT_LT(last_started.load(), 1500 + window);

    order.clear();
    committed = 0;
    // The same items with every commit accepted: all 2000 land, in order.
    auto all = compute_and_commit_in_order<std::size_t, RadarError>(
        n, window, compute, never, [&](std::size_t i, std::size_t&& value) -> Result<void> {
            order.push_back(value / 3);
            committed = i + 1;
            return Ok{};
        });
    EXPECT_TRUE(all);
    EXPECT_EQ(order.size(), n);
}

TEST(Pool, AThrowingItemReleasesTheItemsWaitingOnIt) {
    // Item 3 throws late, while a window of 2 keeps later items waiting on its commit; they must
    // be let go so that the exception reaches the caller instead of the step hanging.
    const auto compute = [](std::size_t i) -> int {
        if (i == 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            throw std::runtime_error("item 3");
        }
        return 0;
    };
    EXPECT_THROW((void)(compute_and_commit_in_order<int, RadarError>(
                     200, 2, compute, [](const int&) { return false; },
                     [](std::size_t, int&&) -> Result<void> { return Ok{}; })),
                 std::runtime_error);
}

// An item whose value is sure to fail its commit stops new items at once,
// though the slow item before it holds up the commits: only the items
// already running go on.
TEST(Pool, AValueSureToFailStopsNewItems) {
    std::atomic<std::size_t> started{0};
    // Item 0 sleeps 100 ms, so no commit happens for a while; item 1's value 1 matches the
    // sure-to-fail test and has to stop new starts without waiting for item 0's commit.
    const auto compute = [&](std::size_t i) {
        ++started;
        std::this_thread::sleep_for(i == 0 ? std::chrono::milliseconds(100) : std::chrono::milliseconds(1));
        return i;
    };
    // The window of 100,000 spans every item, so only the sure-to-fail test limits the starts.
    auto outcome = compute_and_commit_in_order<std::size_t, RadarError>(
        100'000, 100'000, compute, [](const std::size_t& value) { return value == 1; },
        [](std::size_t i, std::size_t&&) -> Result<void> {
            if (i == 1) return RadarError::decode("item 1");
            return Ok{};
        });
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().display(), "Decode error: item 1");
    // Items 0 and 1 plus two per pool thread; without the early stop, far more would start during
    // item 0's 100 ms.
    EXPECT_LE(started.load(), 2 + 2 * thread_count());
}

TEST(Pool, StartOrderLeavesValuesInIndexOrder) {
    constexpr std::size_t n = 1000;
    std::vector<std::size_t> backwards(n);
    for (std::size_t k = 0; k < n; ++k) backwards[k] = n - 1 - k;
    std::atomic<std::size_t> first_started{n};
    auto values = map_index_started_in<std::size_t, RadarError>(backwards, [&](std::size_t i) -> Result<std::size_t> {
        // compare_exchange keeps only the first item to arrive; with the start order 999, 998 and
        // so on, that item is among the first thread_count() entries, so it is at least n -
        // thread_count().
        std::size_t none = n;
        first_started.compare_exchange_strong(none, i);
        return 2 * i;
    });
    ASSERT_TRUE(values.ok());
    // Values still sit at their own index, whatever order they started in.
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ((*values)[i], 2 * i);
    // The first item started is among the first few of the start order.
    EXPECT_GE(first_started.load(), n - thread_count());

    // Keys are 0, 11, 2, 13 and 4 for items 0 to 4, so largest first gives 3, 1, 4, 2, 0.
    const auto order = largest_first(5, [](std::size_t i) { return std::size_t{10 * (i % 2) + i}; });
    EXPECT_EQ(order, (std::vector<std::size_t>{3, 1, 4, 2, 0}));
}

TEST(Pool, SmallStepsAndSingleItemsStayOnTheCallingThread) {
    const auto caller = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    auto here = [&](std::size_t) -> Result<void> {
        // Counts any item, outer or nested, that ran off the calling thread.
        if (std::this_thread::get_id() != caller) ++elsewhere;
        // Steps nested in a small step stay there as well.
        return for_each_index<RadarError>(8, [&](std::size_t) -> Result<void> {
            if (std::this_thread::get_id() != caller) ++elsewhere;
            return Ok{};
        });
    };
    // CallingThread keeps all 64 items, and the steps nested in them, on this thread; a step of
    // one item stays here without being asked.
    EXPECT_TRUE(for_each_index<RadarError>(64, here, Spread::CallingThread).ok());
    EXPECT_TRUE(for_each_index<RadarError>(1, [&](std::size_t) -> Result<void> {
                    if (std::this_thread::get_id() != caller) ++elsewhere;
                    return Ok{};
                }).ok());
    EXPECT_EQ(elsewhere.load(), 0);
    // MIN_SPREAD_GRID_BYTES is the first size spread over workers; one byte less stays on the
    // caller.
    EXPECT_EQ(spread_for_grid_bytes(MIN_SPREAD_GRID_BYTES - 1), Spread::CallingThread);
    EXPECT_EQ(spread_for_grid_bytes(MIN_SPREAD_GRID_BYTES), Spread::Workers);

    // A failure in a step run on the calling thread stops it there too.
    std::size_t started = 0;
    auto failing = for_each_index<RadarError>(
        10,
        [&](std::size_t i) -> Result<void> {
            ++started;
            if (i == 3) return RadarError::decode("third");
            return Ok{};
        },
        Spread::CallingThread);
    ASSERT_FALSE(failing.ok());
    EXPECT_EQ(failing.error().text, "third");
    // Items 0 to 3 ran: the failure at 3 stops the serial loop before item 4.
    EXPECT_EQ(started, 4u);
}

TEST(Pool, ReturnsAStoredErrorOfAFailingItem) {
    auto one = map_index<int, RadarError>(1000, [](std::size_t i) -> Result<int> {
        if (i == 637) return RadarError::decode("item 637");
        return static_cast<int>(i);
    });
    ASSERT_FALSE(one.ok());
    EXPECT_EQ(one.error().display(), "Decode error: item 637");

    auto several = for_each_index<RadarError>(1000, [](std::size_t i) -> Result<void> {
        // Fails at 5, 105, and so on up to 905; the error returned must be that of index 5, the
        // one a single worker meets first, whichever failure a worker met first in time.
        if (i % 100 == 5) return RadarError::invalid_sweep_index(i);
        return Ok{};
    });
    ASSERT_FALSE(several.ok());
    EXPECT_EQ(several.error().kind, ErrorKind::InvalidSweepIndex);
    EXPECT_EQ(several.error().number, 5u);
}

// The item started second fails only once the one started seventh has
// failed (or after a while, on one worker): the failure returned is still the
// second one's, as on one worker, be each an error or an exception.
TEST(Pool, ReturnsTheFailureOneWorkerMeetsFirst) {
    enum class Failure { Error, Exception };
    const std::vector<std::size_t> in_order = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<std::size_t> backwards(in_order.rbegin(), in_order.rend());
    struct Case {
        const std::vector<std::size_t>& start_order;
        Failure early, late;
    };
    const Case cases[] = {{in_order, Failure::Error, Failure::Error},
                          {in_order, Failure::Error, Failure::Exception},
                          {in_order, Failure::Exception, Failure::Error},
                          {backwards, Failure::Error, Failure::Error},
                          {backwards, Failure::Exception, Failure::Exception}};
    // With one thread the late item only runs after the early one returns, so waiting for it would
    // just use up time.
    const auto patience = std::chrono::milliseconds(thread_count() > 1 ? 5000 : 0);
    for (const Case& c : cases) {
        // early is the second item started and late the seventh: 1 and 6 in index order, 8 and 3
        // backwards.
        const std::size_t early = c.start_order[1];
        const std::size_t late = c.start_order[6];
        for (int round = 0; round < 10; ++round) {
            std::atomic<bool> late_failed{false};
            auto fail = [](Failure failure, const char* text) -> Result<std::size_t> {
                if (failure == Failure::Exception) throw std::runtime_error(text);
                return RadarError::decode(text);
            };
            std::string outcome;
            try {
                auto values = map_index_started_in<std::size_t, RadarError>(
                    c.start_order, [&](std::size_t i) -> Result<std::size_t> {
                        // The early item holds back its failure until the late one has failed, so
                        // on several workers the late failure comes first in time, yet the early
                        // one must still be returned or rethrown.
                        if (i == early) {
                            const auto deadline = Clock::now() + patience;
                            while (!late_failed && Clock::now() < deadline) std::this_thread::yield();
                            return fail(c.early, "early");
                        }
                        if (i == late) {
                            late_failed = true;
                            return fail(c.late, "late");
                        }
                        return i;
                    });
                // An error and an exception are read alike: the text of either must be "early".
                outcome = values ? "ok" : values.error().text;
            } catch (const std::runtime_error& error) {
                outcome = error.what();
            }
            EXPECT_EQ(outcome, "early") << "start order from " << c.start_order[0] << ", failures "
                                        << int(c.early) << int(c.late);
        }
    }
}

TEST(Pool, TakesNoNewItemsAfterAFailure) {
    constexpr std::size_t n = 2000;
    std::atomic<std::size_t> started{0};
    auto status = for_each_index<RadarError>(n, [&](std::size_t) -> Result<void> {
        // Only the first item to start fails; each item already running on a worker finishes its
        // 200 µs sleep, but no new item may start.
        if (started++ == 0) return RadarError::decode("first");
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        return Ok{};
    });
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().text, "first");
    // Each worker finishes at most the item it is on; nowhere near all of them.
    EXPECT_LT(started.load(), n / 4);
}

TEST(Pool, ExceptionReachesTheCallerAfterWorkersStop) {
    std::atomic<int> running{0};
    auto throwing = [&](std::size_t i) -> Result<void> {
        ++running;
        // running drops before the throw, so it reads 0 only once every other item has finished;
        // the exception must reach the caller only then.
        if (i == 300) {
            --running;
            throw std::runtime_error("broken invariant");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        --running;
        return Ok{};
    };
    EXPECT_THROW((void)for_each_index<RadarError>(1000, throwing), std::runtime_error);
    EXPECT_EQ(running.load(), 0);
    // A bad_alloc thrown by a map item reaches the caller as a bad_alloc.
    EXPECT_THROW((void)(map_index<int, RadarError>(10, [](std::size_t) -> Result<int> { throw std::bad_alloc(); })),
                 std::bad_alloc);
    // The pool stays usable afterwards.
    EXPECT_TRUE(for_each_index<RadarError>(100, [](std::size_t) -> Result<void> { return Ok{}; }).ok());
}

TEST(Pool, NestedAndConcurrentRunsComplete) {
    auto outer = map_index<std::size_t, RadarError>(16, [](std::size_t i) -> Result<std::size_t> {
        // Each outer item runs its own inner step from inside the pool; the inner values i + j for
        // j below 100 sum to 100 i + 4950.
        auto inner =
            map_index<std::size_t, RadarError>(100, [&](std::size_t j) -> Result<std::size_t> { return i + j; });
        if (!inner) return std::move(inner).error();
        std::size_t sum = 0;
        for (auto v : *inner) sum += v;
        return sum;
    });
    ASSERT_TRUE(outer.ok());
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ((*outer)[i], 100 * i + 4950);

    std::atomic<int> failures{0};
    std::thread callers[4];
    // Four threads start steps at the same time, 20 rounds each, and every result must stay whole
    // and in order.
    for (auto& caller : callers)
        caller = std::thread([&] {
            for (int round = 0; round < 20; ++round) {
                auto r = map_index<int, RadarError>(500, [](std::size_t i) -> Result<int> { return int(i); });
                if (!r || (*r)[499] != 499) ++failures;
            }
        });
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(failures.load(), 0);
}

// A step's caller takes items too, so a step completes while every worker
// is held by another caller's items.
TEST(Pool, AStepCompletesWhileEveryWorkerIsBusy) {
    if (thread_count() < 2) GTEST_SKIP() << "the pool has a single thread here";
    std::atomic<bool> released{false};
    std::atomic<std::size_t> held{0};
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    // The other caller's thread_count() + 1 items each spin until released, taking every worker
    // and that caller's own thread.
    std::thread other([&] {
        (void)for_each_index<RadarError>(thread_count() + 1, [&](std::size_t) -> Result<void> {
            ++held;
            while (!released && Clock::now() < deadline) std::this_thread::yield();
            return Ok{};
        });
    });
    while (held < thread_count() + 1 && Clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(held.load(), thread_count() + 1) << "the other caller's items did not hold every worker";
    std::atomic<std::size_t> ran{0};
    auto status = for_each_index<RadarError>(100, [&](std::size_t) -> Result<void> {
        ++ran;
        return Ok{};
    });
    // Read before releasing: true shows this step finished while the other still held every
    // worker, run here by this caller.
    const bool done_while_held = !released;
    released = true;
    other.join();
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(ran.load(), 100u);
    EXPECT_TRUE(done_while_held) << "the step waited for busy workers";
}

// A step's task may outlive its caller: a process that exits right after a
// step, before its workers have even started, must still exit cleanly.
TEST(Pool, AProcessExitsCleanlyRightAfterAStep) {
    if (thread_count() < 2) GTEST_SKIP() << "the pool has a single thread here";
    for (int round = 0; round < 30; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(30);
            // The child leaves by std::exit, which runs static destructors, right after its step,
            // while its workers may still be starting; it must end with status 0, not a signal,
            // and thirty rounds give that race room.
            auto status = for_each_index<RadarError>(64, [](std::size_t) -> Result<void> { return Ok{}; });
            std::exit(status.ok() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "round " << round << ": the child ended by signal "
                                       << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

// A thread that ran parallel work and stays alive until destroyed.
class LingeringCaller {
public:
    LingeringCaller()
        : thread_([this] {
              const bool parallel = runs_in_parallel();
              // Reports under the mutex, then blocks until the destructor sets release_, so the
              // thread is still alive at any fork made in between.
              std::unique_lock lock(mutex_);
              parallel_ = parallel;
              done_ = true;
              changed_.notify_all();
              changed_.wait(lock, [&] { return release_; });
          }) {}
    ~LingeringCaller() {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
            changed_.notify_all();
        }
        thread_.join();
    }
    bool ran_in_parallel() {
        std::unique_lock lock(mutex_);
        // Waits until the thread's parallel run has been recorded.
        changed_.wait(lock, [&] { return done_; });
        return parallel_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false, parallel_ = false, release_ = false;
    std::thread thread_;
};

TEST(Pool, ChildForkedAfterParallelWorkRunsInParallel) {
    if (thread_count() < 2) GTEST_SKIP() << "the pool has a single thread here";
    // A second caller still alive at the fork must not keep the child serial.
    LingeringCaller other;
    // The other caller must have finished its parallel run, and this thread must run in parallel
    // too, before the fork.
    ASSERT_TRUE(other.ran_in_parallel());
    ASSERT_TRUE(runs_in_parallel()) << "the parent itself does not run in parallel";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(60);  // a hang in the child ends it by SIGALRM
        const bool parallel = runs_in_parallel();
        auto sums = map_index<int, RadarError>(1000, [](std::size_t i) -> Result<int> { return int(i) * 2; });
        // _exit skips atexit handlers and static destructors in the child, so only the exit status
        // reports; 0 needs parallel items and a correct 1000-item map.
        _exit(parallel && sums.ok() && (*sums)[999] == 1998 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child did not run its work in parallel";
    EXPECT_TRUE(runs_in_parallel()) << "the parent lost its pool";
}

}  // namespace
}  // namespace vorlan::pool
