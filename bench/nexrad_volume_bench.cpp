// Whole Level II reads (file read, decoding, sweep building) against the
// floor of sequential bzip2 decompression of the same records, and the peak
// memory of the first read against input + returned grids + decompressed
// records. Peak memory is the process's high-water mark, so run one file per
// process; set VORLAN_NUM_THREADS to vary the worker count.
//
//   nexrad_volume_bench [--repeat N] FILE
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "backends/nexrad/decode/decompress.hpp"
#include "backends/nexrad/decode/framing.hpp"
#include "backends/nexrad/decode/volume.hpp"
#include "backends/nexrad/level2.hpp"
#include "backends/nexrad/volume.hpp"
#include "util/pool.hpp"
#include "util/read_file.hpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace nexrad = vorlan::nexrad;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(2);
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
double status_mb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line[length] == ':') return std::atof(line.c_str() + length + 1) / 1e3;
    return 0.0;
}

// Bytes the caller receives: every grid and coordinate vector.
double returned_mb(const vorlan::VolumeData& volume) {
    std::size_t bytes = 0;
    for (const auto& sweep : volume.sweeps) {
        const auto& c = sweep.coordinates;
        bytes += c.time.size() * 8 + (c.range.size() + c.azimuth.size() + c.elevation.size()) * 4;
        for (const auto& [name, moment] : sweep.moments) bytes += moment.data.size() * sizeof(float);
    }
    return bytes / 1e6;
}

vorlan::VolumeData read_or_exit(const std::string& path) {
    auto volume = nexrad::read_level2_file(path, nexrad::IncompleteSweepPolicy::Keep);
    if (!volume) fail(path + ": " + volume.error().display());
    return std::move(volume).value();
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 5;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--repeat") == 0) {
        repeat = std::max(1, std::atoi(argv[2]));
        first = 3;
    }
    if (first + 1 != argc) fail(std::string("usage: ") + argv[0] + " [--repeat N] FILE");
    const std::string path = argv[first];

    // Memory first, while the high-water mark is still the start-up one; the
    // process-wide pool is started before, as it outlives any read.
    auto warm = vorlan::pool::for_each_index<vorlan::RadarError>(64, [](std::size_t) -> vorlan::Result<void> {
        return vorlan::Ok{};
    });
    if (!warm) fail("pool failed");
    const double rss_before_mb = status_mb("VmRSS");
    double grids_mb = 0.0;
    {
        const vorlan::VolumeData volume = read_or_exit(path);
        grids_mb = returned_mb(volume);
    }
    const double peak_mb = status_mb("VmHWM") - rss_before_mb;

    auto bytes = vorlan::read_whole_file(path);
    if (!bytes) fail(path + ": " + bytes.error().display());
    auto spans = nexrad::split_ldm_records(*bytes);
    if (!spans) fail(path + ": not an LDM record stream");
    std::size_t decompressed = 0;
    double floor_s = 1e300, largest_s = 0.0;
    for (int i = 0; i < repeat; ++i) {
        const auto start = Clock::now();
        for (const auto& span : *spans) {
            const auto record_start = Clock::now();
            auto stream = nexrad::decompress_record(span);
            if (!stream) fail("decompression failed");
            largest_s = i == 0 ? std::max(largest_s, seconds_since(record_start)) : largest_s;
            if (i == 0) decompressed += stream->size();
        }
        floor_s = std::min(floor_s, seconds_since(start));
    }

    double read_s = 1e300, decode_s = 1e300, build_s = 1e300;
    for (int i = 0; i < repeat; ++i) {
        auto start = Clock::now();
        const vorlan::VolumeData volume = read_or_exit(path);
        read_s = std::min(read_s, seconds_since(start));  // freeing the volume is not part of the read
        start = Clock::now();
        auto decoded = nexrad::decode_archive(*bytes);
        if (!decoded) fail(decoded.error().display());
        decode_s = std::min(decode_s, seconds_since(start));
        start = Clock::now();
        vorlan::GridBudget budget(bytes->size());
        auto built =
            nexrad::build_volume(std::move(decoded).value(), path, nexrad::IncompleteSweepPolicy::Keep, budget);
        build_s = std::min(build_s, seconds_since(start));
    }

    const auto workers = static_cast<double>(vorlan::pool::thread_count());
    const double target_s = std::max(1.5 * floor_s / workers, largest_s);
    const double input_mb = bytes->size() / 1e6;
    const double memory_bound_mb = input_mb + grids_mb + decompressed / 1e6;
    std::printf("%s\n", path.c_str());
    std::printf("  pool workers %.0f, %zu records, %.1f MB input, %.1f MB decompressed, %.1f MB returned\n", workers,
                spans->size(), input_mb, decompressed / 1e6, grids_mb);
    std::printf("  sequential bzip2 %8.1f ms   largest record %.1f ms\n", floor_s * 1e3, largest_s * 1e3);
    std::printf("  whole read       %8.1f ms   (decode %.1f ms + build %.1f ms)   target <= %.1f ms: %s\n",
                read_s * 1e3, decode_s * 1e3, build_s * 1e3, target_s * 1e3, read_s <= target_s ? "met" : "MISSED");
    std::printf("  peak memory      %8.1f MB   bound %.1f MB: %s\n", peak_mb, memory_bound_mb,
                peak_mb <= memory_bound_mb ? "met" : "MISSED");
    return 0;
}
