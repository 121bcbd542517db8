/*
 * Decides how many worker threads to use. configured_thread_count takes VORLAN_NUM_THREADS, then
 * VORLAN_THREADS, each only when parse_thread_count accepts it, and otherwise available_cpus.
 * available_cpus is the scheduler affinity count lowered to the cgroup CPU quota. That quota is
 * found through /proc/self/cgroup, from cgroup v2 cpu.max or the v1 CFS quota and period files.
 */
#include "thread_budget.hpp"

#include <sched.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace vorlan {
namespace {

bool is_ascii_space(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::size_t affinity_cpus() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Falls back to one CPU when the affinity mask cannot be read or is empty.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<std::size_t>(count) : 1;
}

// First line of a small control file, or nothing.
std::optional<std::string> first_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    return line;
}

std::optional<std::size_t> cpus_for_quota(long long quota, long long period) noexcept {
    if (quota <= 0 || period <= 0) return std::nullopt;
    // Rounds up: quota 150000 over period 100000 gives 2. A non-positive value, such as v1's -1
    // for no limit, gives nothing.
    return static_cast<std::size_t>((quota + period - 1) / period);
}

// cpu.max reads "max 100000" (no limit) or "<quota> <period>".
std::optional<std::size_t> cgroup2_limit(const std::string& cgroup_path) {
    std::optional<std::size_t> limit;
    std::string dir = cgroup_path;
    // Walks from the process's own cgroup up to the root, keeping the smallest limit, since an
    // ancestor's quota also binds; "/a/b" checks /a/b, then /a, then the root.
    while (true) {
        if (auto line = first_line("/sys/fs/cgroup" + dir + "/cpu.max")) {
            std::istringstream fields(*line);
            std::string quota;
            long long period = 0;
            if (fields >> quota >> period && quota != "max") {
                const auto cpus = cpus_for_quota(std::atoll(quota.c_str()), period);
                if (cpus && (!limit || *cpus < *limit)) limit = cpus;
            }
        }
        if (dir.empty() || dir == "/") break;
        const std::size_t slash = dir.rfind('/');
        // A slash at index 0, or no slash, steps to the root, whose own cpu.max is read before the
        // loop ends.
        dir = slash == 0 || slash == std::string::npos ? "/" : dir.substr(0, slash);
    }
    return limit;
}

std::optional<std::size_t> cgroup1_limit(const std::string& cgroup_path) {
    for (const char* mount : {"/sys/fs/cgroup/cpu,cpuacct", "/sys/fs/cgroup/cpu"}) {
        // Inside a container the process's own path may not be mounted; the
        // controller's root then holds the container's limit.
        for (const std::string& dir : {std::string(mount) + cgroup_path, std::string(mount)}) {
            // The first directory where both files can be read decides, even when its quota is -1
            // and so gives no limit.
            const auto quota = first_line(dir + "/cpu.cfs_quota_us");
            const auto period = first_line(dir + "/cpu.cfs_period_us");
            if (quota && period) return cpus_for_quota(std::atoll(quota->c_str()), std::atoll(period->c_str()));
        }
    }
    return std::nullopt;
}

// The cgroup CPU quota of this process in whole CPUs, rounded up.
std::optional<std::size_t> cgroup_cpu_limit() {
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    // Lines are taken in file order, and the first one that yields a limit wins.
    while (std::getline(in, line)) {
        // "hierarchy-id:controllers:path"
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        // A v2 line reads "0::path". A v1 line lists its controllers, and wrapping them in commas
        // matches "cpu" only as a whole entry, not inside "cpuacct" or "cpuset".
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            if (auto limit = cgroup2_limit(path)) return limit;
        } else if ((',' + controllers + ',').find(",cpu,") != std::string::npos) {
            if (auto limit = cgroup1_limit(path)) return limit;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> thread_count_from(const char* variable) noexcept {
    const char* value = std::getenv(variable);
    return value == nullptr ? std::nullopt : parse_thread_count(value);
}

}  // namespace

std::optional<std::size_t> parse_thread_count(std::string_view text) noexcept {
    while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
    // The first character must be a digit, which rejects signs and empty text. from_chars must
    // then consume the whole rest, so "4 threads" and "0x10" fail, and an out-of-range number or
    // zero gives nothing.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    std::size_t count = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (status != std::errc() || end != text.data() + text.size() || count == 0) return std::nullopt;
    return count;
}

std::size_t available_cpus() noexcept {
    std::size_t cpus = affinity_cpus();
    try {
        // The cgroup limit only lowers the affinity count, never raises it.
        if (const auto limit = cgroup_cpu_limit(); limit && *limit < cpus) cpus = *limit;
    } catch (...) {
        // An unreadable cgroup tree leaves the affinity count.
    }
    return cpus < 1 ? 1 : cpus;
}

std::size_t configured_thread_count() noexcept {
    if (auto count = thread_count_from("VORLAN_NUM_THREADS")) return *count;
    if (auto count = thread_count_from("VORLAN_THREADS")) return *count;
    return available_cpus();
}

}  // namespace vorlan
