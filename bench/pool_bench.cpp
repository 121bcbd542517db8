// Times the worker pool: the cost of one parallel step that does nothing, the
// speed-up of a CPU-bound step, and the first step after a fork (the pool is
// rebuilt there). Build against vorlan_core, e.g.
//   g++ -std=c++20 -O2 -Isrc bench/pool_bench.cpp build/release/src/libvorlan_core.a -ltbb -o /tmp/pool_bench
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench_support.hpp"
#include "util/pool/for_each_index.hpp"
#include "util/pool/map_index.hpp"
#include "util/pool/thread_count.hpp"

namespace {


// Elapsed time as a double count of microseconds, so fractions of a microsecond survive into the
// median.
double micros_since(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// About 50 microseconds of arithmetic the compiler cannot drop.
double busy_item(std::size_t i) {
    double x = static_cast<double>(i);
    // Each step depends on the one before, so the 20000 square roots run in sequence and their
    // result is returned to keep them from being dropped.
    for (int k = 0; k < 20000; ++k) x = std::sqrt(x + k);
    return x;
}

double empty_step_micros() {
    std::vector<double> times;
    for (int round = 0; round < 2001; ++round) {
        const auto start = Clock::now();
        (void)vorlan::pool::for_each_index<vorlan::RadarError>(64, [](std::size_t) -> vorlan::Result<void> {
            return vorlan::Ok{};
        });
        times.push_back(micros_since(start));
    }
    return median(times);
}

double busy_step_micros(std::size_t items) {
    std::vector<double> times;
    // 15 rounds rather than 2001, since each round runs 720 items of about 50 microseconds each.
    for (int round = 0; round < 15; ++round) {
        const auto start = Clock::now();
        auto values = vorlan::pool::map_index<double, vorlan::RadarError>(
            items, [](std::size_t i) -> vorlan::Result<double> { return busy_item(i); });
        times.push_back(micros_since(start));
        // A failed map returns -1 at once, a value no real median time takes.
        if (!values) return -1;
    }
    return median(times);
}

double sequential_micros(std::size_t items) {
    std::vector<double> times;
    for (int round = 0; round < 15; ++round) {
        const auto start = Clock::now();
        // The volatile sink keeps the sequential sums from being dropped, since nothing else reads
        // them.
        volatile double sink = 0;
        for (std::size_t i = 0; i < items; ++i) sink = sink + busy_item(i);
        times.push_back(micros_since(start));
    }
    return median(times);
}

}  // namespace

int main() {
    std::printf("threads: %zu\n", vorlan::pool::thread_count());
    (void)empty_step_micros();  // creates the pool
    // Measured only after the warm-up call above, so pool creation is left out of this figure.
    const double empty = empty_step_micros();
    std::printf("empty step of 64 items: %.1f us (median)\n", empty);
    const double sequential = sequential_micros(720);
    const double parallel = busy_step_micros(720);
    // Speed-up is sequential over pool time: 36000 us against 6000 us prints 6.00.
    std::printf("720 busy items: sequential %.0f us, pool %.0f us, speed-up %.2f\n", sequential, parallel,
                sequential / parallel);

    // Buffered output is flushed before the fork so the child does not inherit a copy of it and
    // print it a second time.
    std::fflush(stdout);
    const auto fork_start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // The child times from the parent's start point, giving how long the fork took to return
        // in the child.
        const double forked = micros_since(fork_start);
        const auto start = Clock::now();
        (void)vorlan::pool::for_each_index<vorlan::RadarError>(64, [](std::size_t) -> vorlan::Result<void> {
            return vorlan::Ok{};
        });
        const double first = micros_since(start);
        const double later = empty_step_micros();
        std::printf("child: fork returned after %.0f us, first step (pool rebuilt) %.0f us, then %.1f us\n", forked,
                    first, later);
        std::fflush(stdout);
        // _exit skips atexit handlers and static destructors in the child, after its own explicit
        // flush.
        _exit(0);
    }
    int status = 0;
    // Waiting lets the child's lines print first and keeps the child from competing with the
    // parent's timed step.
    waitpid(child, &status, 0);
    const auto start = Clock::now();
    (void)vorlan::pool::for_each_index<vorlan::RadarError>(64, [](std::size_t) -> vorlan::Result<void> {
        return vorlan::Ok{};
    });
    std::printf("parent: first step after the fork %.0f us\n", micros_since(start));
    return 0;
}
