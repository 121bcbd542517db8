// The statistic the benchmarks report for repeated timings.
#pragma once

#include <algorithm>
#include <vector>

// The upper median of `times` (the middle one of an odd count); `times` must
// not be empty.
inline double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
