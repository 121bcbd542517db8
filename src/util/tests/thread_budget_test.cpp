/*
 * Checks parse_thread_count on accepted and rejected texts. It checks that available_cpus lies
 * between 1 and the affinity mask's CPU count, and the order in which the two environment
 * variables override it.
 */
#include "util/thread_budget.hpp"

#include <gtest/gtest.h>
#include <sched.h>

namespace vorlan {
namespace {

TEST(ThreadBudget, ParsesPositiveDecimalCounts) {
    struct Case {
        const char* text;
        std::optional<std::size_t> count;
    } cases[] = {
        {"4", 4},       {" 12\n", 12},    {"\t1 ", 1},  {"007", 7},  {"0", std::nullopt},
        {"", std::nullopt},  {"  ", std::nullopt},   {"-2", std::nullopt}, {"+2", std::nullopt},
        {"2.5", std::nullopt}, {"4 threads", std::nullopt}, {"0x10", std::nullopt}, {"four", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    // Digits followed by text, signs, hex and an overflowing number are all rejected rather than
    // cut short.
    for (const auto& c : cases) EXPECT_EQ(parse_thread_count(c.text), c.count) << '"' << c.text << '"';
}

TEST(ThreadBudget, AvailableCpusStayWithinTheAffinityMask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const std::size_t cpus = available_cpus();
    EXPECT_GE(cpus, 1u);
    EXPECT_LE(cpus, static_cast<std::size_t>(CPU_COUNT(&set)));
}

// Sets and unsets both variables in this process and leaves them unset. An invalid
// VORLAN_NUM_THREADS falls through to VORLAN_THREADS, and with both invalid the count is
// available_cpus.
TEST(ThreadBudget, EnvironmentOverridesInOrder) {
    const std::size_t cpus = available_cpus();
    ::unsetenv("VORLAN_NUM_THREADS");
    ::setenv("VORLAN_THREADS", "3", 1);
    EXPECT_EQ(configured_thread_count(), 3u);
    ::setenv("VORLAN_NUM_THREADS", " 5 ", 1);
    EXPECT_EQ(configured_thread_count(), 5u);
    ::setenv("VORLAN_NUM_THREADS", "0", 1);
    EXPECT_EQ(configured_thread_count(), 3u);  // ignored, the older name holds
    ::setenv("VORLAN_THREADS", "many", 1);
    EXPECT_EQ(configured_thread_count(), cpus);
    ::unsetenv("VORLAN_NUM_THREADS");
    ::unsetenv("VORLAN_THREADS");
    EXPECT_EQ(configured_thread_count(), cpus);
}

}  // namespace
}  // namespace vorlan
