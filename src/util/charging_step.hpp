// Parallel steps that charge a GridBudget, refused as on one worker.
#pragma once

#include <type_traits>

#include "grid_budget.hpp"
#include "pool.hpp"

namespace vorlan {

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
    return pool::run_bounded_step(step, [&] { return mark.refused(); }, [&] { mark.rewind(); });
}

}  // namespace vorlan
