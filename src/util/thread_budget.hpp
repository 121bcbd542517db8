// How many worker threads the pool runs with: an environment variable, else
// the CPUs this process may use.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vorlan {

// A thread count as written in VORLAN_NUM_THREADS: decimal digits with
// optional surrounding ASCII whitespace, at least 1. Nothing for zero, a sign,
// any other character, an empty text or a value past size_t.
std::optional<std::size_t> parse_thread_count(std::string_view text) noexcept;

// CPUs this process may use: the affinity mask's count, capped by the cgroup
// CPU quota (v2 cpu.max of the process's cgroup and its ancestors, or v1
// cfs_quota_us / cfs_period_us), rounded up; at least 1.
std::size_t available_cpus() noexcept;

// VORLAN_NUM_THREADS when it parses, else the older VORLAN_THREADS when it
// parses, else available_cpus(). A value that does not parse is ignored.
std::size_t configured_thread_count() noexcept;

}  // namespace vorlan
