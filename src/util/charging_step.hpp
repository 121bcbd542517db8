// Parallel steps that charge a GridBudget, refused as on one worker.
#pragma once

#include <cstdint>
#include <type_traits>

#include "grid_budget.hpp"
#include "pool/freed_memory.hpp"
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

}  // namespace vorlan
