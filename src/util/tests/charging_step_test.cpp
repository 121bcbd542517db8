// Parallel steps charging one budget: refused as on one worker, whatever the
// order their items charged in.
#include "util/charging_step.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "util/pool/for_each_index.hpp"
#include "util/pool/map_index.hpp"
#include "util/pool/thread_count.hpp"

namespace vorlan {
namespace {

constexpr std::uint64_t COLUMNS = 1000;

// Two items, of 40,000 and 30,000 rows (nested: two grids of half that
// each), whose grids pass the budget together. One worker charges the first
// and is refused the second; on the first run here the second item charges
// first, as the pool's lanes may, and the first is refused.
struct RacedStep {
    GridBudget& budget;
    bool nested;
    int runs = 0;
    std::atomic<bool> second_charged{false};
    std::atomic<int> alive{0};
    int alive_when_run_again = -1;
    std::uint64_t charge_when_run_again = 0;

    static constexpr std::uint64_t ROWS[2] = {40'000, 30'000};

    // Counts the values of a run that are alive.
    struct Built {
        explicit Built(std::atomic<int>& count) : alive(count) { ++alive; }
        Built(const Built&) = delete;
        Built& operator=(const Built&) = delete;
        ~Built() { --alive; }
        std::atomic<int>& alive;
    };

    Result<void> charge(std::size_t i) {
        if (!nested) return budget.charge(ROWS[i], COLUMNS);
        return run_charging_step(budget, [&] {
            return pool::for_each_index<RadarError>(
                2, [&](std::size_t) { return budget.charge(ROWS[i] / 2, COLUMNS); });
        });
    }

    Result<std::vector<std::unique_ptr<Built>>> operator()() {
        if (++runs == 2) {
            alive_when_run_again = alive.load();
            charge_when_run_again = budget.charged_cells();
        }
        const bool reversed = runs == 1;
        return pool::map_index<std::unique_ptr<Built>, RadarError>(
            2, [&, reversed](std::size_t i) -> Result<std::unique_ptr<Built>> {
                // Bounded, so that a loaded machine whose worker never comes
                // only loses the race.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                if (reversed && i == 0)
                    while (!second_charged && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
                auto built = std::make_unique<Built>(alive);
                auto charged = charge(i);
                if (i == 1) second_charged = true;
                if (!charged) return std::move(charged).error();
                return built;
            });
    }
};

TEST(ChargingStep, AStepWhoseItemsChargeOutOfOrderIsRefusedAsOnOneWorker) {
    if (pool::thread_count() < 2) GTEST_SKIP() << "the pool has a single thread here";
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "charged in nested steps" : "charged in the items");
        GridBudget budget(CFRADIAL1_GRID_BOUND, 0);  // 67,108,864 cells
        ASSERT_TRUE(budget.charge(1, 1'000'000));
        RacedStep step{budget, nested};
        auto outcome = run_charging_step(budget, step);
        ASSERT_FALSE(outcome);
        const std::string shape = nested ? "(15000, 1000)" : "(30000, 1000)";
        EXPECT_EQ(outcome.error().display(), "Data conversion error: grid " + shape +
                                                 " would take this read past its bound of 67108864 cells "
                                                 "(67108864 + 1024 x 0 input bytes)");
        // Run again from the charge the step found, with nothing of the
        // first run alive, and left charged as one worker leaves it.
        EXPECT_EQ(step.runs, 2);
        EXPECT_EQ(step.alive_when_run_again, 0);
        EXPECT_EQ(step.charge_when_run_again, 1'000'000u);
        EXPECT_EQ(budget.charged_cells(), 1'000'000u + (nested ? 55'000'000u : 40'000'000u));
        EXPECT_EQ(step.alive.load(), 0);
    }
}

// Items of one step charging (1000 + k) x 1000 cells each, with nothing to
// share but a count of the runs made for them.
Result<std::vector<std::size_t>> map_growing_items(GridBudget& budget, std::atomic<int>& calls) {
    struct Run {};
    return map_charging_items<std::size_t, Run>(budget, 64, [&](std::size_t k, Run&) -> Result<std::size_t> {
        ++calls;
        VORLAN_TRY(budget.charge(1000 + k, 1000));
        return k;
    });
}

TEST(ChargingStep, ItemsRefusedOnTheWorkersRunAgainOnlyWhereOneWorkerIsRefused) {
    if (pool::thread_count() < 2) GTEST_SKIP() << "the pool has a single thread here";
    const auto refusal = [](bool one_worker, int& calls_made) {
        GridBudget budget(CFRADIAL1_GRID_BOUND, 0);  // 67,108,864 cells
        EXPECT_TRUE(budget.charge(1, 10'000'000));
        std::atomic<int> calls{0};
        std::optional<pool::OneWorkerScope> serial;
        if (one_worker) serial.emplace();
        auto outcome = map_growing_items(budget, calls);
        calls_made = calls;
        EXPECT_FALSE(outcome);
        return outcome ? std::string() : outcome.error().display();
    };
    int serial_calls = 0, parallel_calls = 0;
    const std::string expected = refusal(true, serial_calls);
    EXPECT_EQ(serial_calls, 56 + 1);  // items 0 to 55, then 55 alone
    EXPECT_EQ(expected.rfind("Data conversion error: grid (1055, 1000) would take", 0), 0u) << expected;
    for (int attempt = 0; attempt < 5; ++attempt) {
        EXPECT_EQ(refusal(false, parallel_calls), expected);
        // The first run's items, then at most those that were running when
        // it was refused.
        EXPECT_LE(parallel_calls, 64 + static_cast<int>(pool::thread_count()) + 1);
    }

    // Not refused: run once, every value in index order.
    GridBudget roomy(CFRADIAL1_GRID_BOUND, 1'000'000);
    std::atomic<int> calls{0};
    auto values = map_growing_items(roomy, calls);
    ASSERT_TRUE(values);
    EXPECT_EQ(calls.load(), 64);
    for (std::size_t k = 0; k < values->size(); ++k) EXPECT_EQ((*values)[k], k);
}

TEST(ChargingStep, AStepNothingRefusedRunsOnce) {
    GridBudget budget(CFRADIAL1_GRID_BOUND, 0);
    int runs = 0;
    auto outcome = run_charging_step(budget, [&] {
        ++runs;
        return pool::for_each_index<RadarError>(64, [&](std::size_t) { return budget.charge(1000, 1000); });
    });
    EXPECT_TRUE(outcome);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(budget.charged_cells(), 64'000'000u);

    // Failing for another reason than the budget is no cause to run again.
    auto failed = run_charging_step(budget, [&] {
        ++runs;
        return pool::for_each_index<RadarError>(8, [&](std::size_t i) -> Result<void> {
            if (i == 5) return RadarError::decode("item 5");
            return budget.charge(1, 1);
        });
    });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().display(), "Decode error: item 5");
    EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace vorlan
