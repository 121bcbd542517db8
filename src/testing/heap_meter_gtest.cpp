// Every call a test makes is held to what its budget charged: a call that
// keeps more fails the test it ran in.
#include <gtest/gtest.h>

#include "testing/heap_meter.hpp"

namespace vorlan::testing {
namespace {

void fail_uncharged(const CallMemory& call) {
    if (!within_allowance(call)) ADD_FAILURE() << "a call kept more than it charged: " << describe(call);
}

class HeapMeterEnvironment : public ::testing::Environment {
public:
    void SetUp() override { start_heap_meter(fail_uncharged); }
};

[[maybe_unused]] ::testing::Environment* const heap_meter_environment =
    ::testing::AddGlobalTestEnvironment(new HeapMeterEnvironment);

}  // namespace
}  // namespace vorlan::testing
