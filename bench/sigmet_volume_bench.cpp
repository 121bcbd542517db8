// Whole SIGMET reads split into their two steps: parsing (headers and the
// sequential run-length walk of every ray) and volume building (sweeps on
// the worker pool). Set VORLAN_NUM_THREADS to vary the worker count.
//
//   sigmet_volume_bench [--repeat N] FILE
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "backends/sigmet/sigmet_file.hpp"
#include "backends/sigmet/volume.hpp"
#include "util/pool.hpp"
#include "util/read_file.hpp"

int main(int argc, char** argv) {
    int repeat = 10;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else {
            path = argv[i];
        }
    }
    if (path.empty()) fail("usage: sigmet_volume_bench [--repeat N] FILE");
    auto bytes = vorlan::read_whole_file(path);
    if (!bytes) fail(path + ": " + bytes.error().display());

    std::vector<double> parse, build;
    std::size_t sweeps = 0;
    for (int r = 0; r < repeat; ++r) {
        const auto parse_start = Clock::now();
        auto file = vorlan::sigmet::parse_sigmet_file(*bytes);
        parse.push_back(seconds_since(parse_start));
        if (!file) fail(path + ": " + file.error().display());
        const auto build_start = Clock::now();
        vorlan::GridBudget budget(vorlan::RADAR_GRID_BOUND, bytes->size());
        auto volume = vorlan::sigmet::build_sigmet_volume(std::move(file).value(), path, budget);
        build.push_back(seconds_since(build_start));
        if (!volume) fail(path + ": " + volume.error().display());
        sweeps = volume->sweeps.size();
    }
    std::printf("%s: %zu sweeps, %zu workers, median parse %.3f ms, median build %.3f ms (%d runs)\n", path.c_str(),
                sweeps, vorlan::pool::thread_count(), median(parse) * 1e3, median(build) * 1e3,
                repeat);
    return 0;
}
