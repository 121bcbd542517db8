// Steps whose outcome hangs on the order their items ran in, run again in
// index order on the calling thread when that mattered.
#pragma once

#include <type_traits>

#include "item_place.hpp"
#include "thread_count.hpp"

namespace vorlan::pool {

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

}  // namespace vorlan::pool
