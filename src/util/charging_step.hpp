// Parallel steps that charge a GridBudget, refused as on one worker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "grid_budget.hpp"
#include "pool/freed_memory.hpp"
#include "pool/map_index.hpp"
#include "pool/rerun_in_order.hpp"

namespace vorlan {

// What a refused first run must have charged (and so built, then freed) for
// handing its pages back to pay: that takes milliseconds on a fragmented
// heap, worth it for the 64 MiB or more the workers' arenas would keep, not
// for a refusal that built little.
inline constexpr std::uint64_t HAND_BACK_FROM_CELLS = std::uint64_t{16} << 20;

// Runs step(), a parallel step whose items charge `budget`. Which grid the
// budget refuses hangs on the order the items charged in, so a step that met
// a refusal runs again in order on the calling thread from the charge it
// started at (pool::run_bounded_step), and its refusal is the one a single
// worker meets. A step started in the items of another on the same budget
// just runs: the outer one, run again, runs it in order too.
template <class Step>
std::invoke_result_t<Step&> run_charging_step(GridBudget& budget, Step&& step) {
    GridBudget::StepMark mark(budget);
    if (!mark.outermost()) return step();
    const std::uint64_t charged_before = budget.charged_cells();
    return pool::run_bounded_step(step, [&] { return mark.refused(); }, [&] {
        const bool built_much = budget.charged_cells() - charged_before >= HAND_BACK_FROM_CELLS;
        mark.rewind();
        if (built_much) pool::hand_back_freed_memory();
    });
}

// A parallel step of `n` items, item(k, context) -> Result<T>, whose charges
// to `budget` hang on each item alone and are made on the item's thread (it
// runs no step of its own on the workers); `context` is what the items of
// one run share (reusable buffers), made afresh for each run and let go
// with it. As run_charging_step, a refused step comes out as on one worker,
// but without running every item again: the items that ended well in the
// first run and still fit in order count as charged, and the calling thread
// runs the others from there in order until one fails, as it does on one
// worker (the step's charges, never given back, passed the bound in some
// order, so they pass it in order too), so that a refusal costs about what
// the first run cost and a few items more.
template <class T, class Context, class Item>
Result<std::vector<T>> map_charging_items(GridBudget& budget, std::size_t n, Item&& item) {
    GridBudget::StepMark mark(budget);
    const auto run_in_order = [&] {
        Context context;
        return pool::map_index<T, RadarError>(n, [&](std::size_t k) { return item(k, context); });
    };
    if (!mark.outermost() || pool::thread_count() < 2) return run_in_order();
    const std::uint64_t charged_before = budget.charged_cells();
    std::vector<std::optional<std::uint64_t>> charged_by(n);  // set for the items that ended well
    {
        Context context;
        auto outcome = pool::map_index<T, RadarError>(n, [&](std::size_t k) -> Result<T> {
            const GridBudget::ThreadTally tally;
            auto value = item(k, context);
            if (value) charged_by[k] = tally.cells();
            return value;
        });
        if (!mark.refused()) return outcome;
    }
    const bool built_much = budget.charged_cells() - charged_before >= HAND_BACK_FROM_CELLS;
    mark.rewind();
    if (built_much) pool::hand_back_freed_memory();
    const pool::OneWorkerScope one_worker;
    std::uint64_t before = 0;
    std::size_t k = 0;
    for (; k < n && charged_by[k] && charged_before + before + *charged_by[k] <= budget.limit_cells(); ++k)
        before += *charged_by[k];
    if (budget.charge(1, before)) {
        Context context;
        for (; k < n; ++k)
            if (auto alone = item(k, context); !alone) return std::move(alone).error();
    }
    mark.rewind();
    return run_in_order();
}

}  // namespace vorlan
