// Whole SIGMET reads split into their three steps: reading the file,
// parsing (headers and the sequential run-length walk of every ray) and
// volume building (sweeps on the worker pool), each read into the memory the
// one before released, as a loop over files reads. Set VORLAN_NUM_THREADS to
// vary the worker count.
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

    std::vector<double> read, parse, build;
    std::size_t sweeps = 0;
    for (int r = 0; r < repeat; ++r) {
        const auto read_start = Clock::now();
        auto bytes = vorlan::read_whole_file_bytes(path);
        read.push_back(seconds_since(read_start));
        if (!bytes) fail(path + ": " + bytes.error().display());
        const auto parse_start = Clock::now();
        vorlan::GridBudget budget(vorlan::RADAR_GRID_BOUND, bytes->bytes().size());
        auto file = vorlan::sigmet::parse_sigmet_file(bytes->bytes(), budget);
        parse.push_back(seconds_since(parse_start));
        if (!file) fail(path + ": " + file.error().display());
        const auto build_start = Clock::now();
        auto volume = vorlan::sigmet::build_sigmet_volume(std::move(file).value(), path, budget);
        build.push_back(seconds_since(build_start));
        if (!volume) fail(path + ": " + volume.error().display());
        sweeps = volume->sweeps.size();
    }
    std::printf("%s: %zu sweeps, %zu workers, median read %.3f ms, parse %.3f ms, build %.3f ms (%d runs)\n",
                path.c_str(), sweeps, vorlan::pool::thread_count(), median(read) * 1e3, median(parse) * 1e3,
                median(build) * 1e3, repeat);
    return 0;
}
