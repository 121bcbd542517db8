// Checks for the tests that scale one count of a crafted input: what a call
// keeps beyond its charge must not grow with the count, and the larger input
// must stay under its bound.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "testing/heap_meter.hpp"

namespace vorlan::testing {

// Uncharged bytes two measurements of one call may differ by: which worker
// took which item moves scratch between them.
inline constexpr std::int64_t UNCHARGED_NOISE_BYTES = std::int64_t{1} << 20;

inline void expect_charge_follows_count(const CallMemory& smaller, const CallMemory& larger, const std::string& what) {
    ASSERT_GE(smaller.peak_uncharged, 0) << what << ": the smaller input ended no single call";
    ASSERT_GE(larger.peak_uncharged, 0) << what << ": the larger input ended no single call";
    EXPECT_LE(larger.peak_uncharged, smaller.peak_uncharged + UNCHARGED_NOISE_BYTES)
        << what << ": what is not charged grew with the count\n  smaller: " << describe(smaller)
        << "\n  larger: " << describe(larger);
    EXPECT_LE(larger.peak_live, larger.limit_bytes + UNCHARGED_ALLOWANCE_BYTES + static_cast<std::int64_t>(larger.input_bytes))
        << what << ": the larger input passed its bound of " << larger.limit_bytes << " bytes: " << describe(larger);
}

}  // namespace vorlan::testing
