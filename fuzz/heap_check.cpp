// Every fuzz input is held to what its calls charged: a call that keeps more
// is a finding, however little memory the input took.
#include "invariants.hpp"
#include "testing/heap_meter.hpp"

namespace vorlan::fuzz {
namespace {

void fail_uncharged(const testing::CallMemory& call) {
    if (!testing::within_allowance(call)) fail("a call kept more than it charged: " + testing::describe(call));
}

[[maybe_unused]] const bool heap_meter_started = (testing::start_heap_meter(fail_uncharged), true);

}  // namespace
}  // namespace vorlan::fuzz
