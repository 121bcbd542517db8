// Whole Level II reads (file read, decoding, sweep building) against the
// floor of sequential libbz2 decompression of the same records, measured in
// the same run: floor and read alternate, and medians are compared. Prints
// the ratio to the goal for the pool size of this run (one worker: the floor;
// more: floor / workers or the largest record, whichever is larger), the same
// decompression spread over the pool alone (what bzip2 costs when every worker
// runs at once), CPU time and minor page faults per read, the peak memory of
// the first read, and a digest of everything returned, so that a change can
// be checked to leave the result byte for byte the same. Peak memory is the
// process's high-water mark, so run one input per process; set
// VORLAN_NUM_THREADS to vary the worker count. A directory is read as a chunk
// set (its files in name order).
//
//   nexrad_volume_bench [--repeat N] FILE|DIRECTORY
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backends/nexrad/chunks.hpp"
#include "backends/nexrad/decode/decompress.hpp"
#include "backends/nexrad/decode/framing.hpp"
#include "backends/nexrad/decode/volume.hpp"
#include "backends/nexrad/level2.hpp"
#include "backends/nexrad/volume.hpp"
#include "bench_support.hpp"
#include "util/grid_budget.hpp"
#include "util/pool.hpp"
#include "util/read_file.hpp"

namespace {

namespace nexrad = vorlan::nexrad;

// Wall and CPU seconds and minor faults of one timed step.
struct Cost {
    double wall_s = 0.0;
    double cpu_s = 0.0;
    double minor_faults = 0.0;
};

struct Usage {
    Clock::time_point wall;
    rusage self{};
};

Usage usage_now() {
    Usage u{Clock::now(), {}};
    getrusage(RUSAGE_SELF, &u.self);
    return u;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

Cost cost_since(const Usage& start) {
    const Usage end = usage_now();
    const auto cpu = [](const rusage& r) { return seconds(r.ru_utime) + seconds(r.ru_stime); };
    return {std::chrono::duration<double>(end.wall - start.wall).count(), cpu(end.self) - cpu(start.self),
            static_cast<double>(end.self.ru_minflt - start.self.ru_minflt)};
}

Cost median_cost(const std::vector<Cost>& costs) {
    std::vector<double> wall, cpu, faults;
    for (const Cost& c : costs) {
        wall.push_back(c.wall_s);
        cpu.push_back(c.cpu_s);
        faults.push_back(c.minor_faults);
    }
    return {median(wall), median(cpu), median(faults)};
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

// FNV-1a over the bytes of everything a caller receives, in sweep order.
class Digest {
public:
    template <class T>
    void add(const T* data, std::size_t count) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < count * sizeof(T); ++i) hash_ = (hash_ ^ bytes[i]) * 0x100000001b3ULL;
        bytes_ += count * sizeof(T);
    }
    std::uint64_t value() const { return hash_; }
    double megabytes() const { return static_cast<double>(bytes_) / 1e6; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
    std::size_t bytes_ = 0;
};

Digest digest_of(const vorlan::VolumeData& volume) {
    Digest digest;
    for (const auto& sweep : volume.sweeps) {
        const auto& c = sweep.coordinates;
        digest.add(c.time.data(), c.time.size());
        digest.add(c.range.data(), c.range.size());
        digest.add(c.azimuth.data(), c.azimuth.size());
        digest.add(c.elevation.data(), c.elevation.size());
        for (const auto& [name, moment] : sweep.moments) {
            digest.add(name.data(), name.size());
            digest.add(moment.data.data(), moment.data.size());
        }
    }
    return digest;
}

std::vector<std::vector<std::byte>> read_chunks(const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.is_regular_file()) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::vector<std::byte>> chunks;
    for (const auto& path : paths) {
        auto bytes = vorlan::read_whole_file(path.string());
        if (!bytes) fail(path.string() + ": " + bytes.error().display());
        chunks.push_back(std::move(bytes).value());
        chunks.back().shrink_to_fit();  // as a caller's copy of its bytes would be
    }
    return chunks;
}

// A whole read as a caller makes it: a file from its path, a chunk set from
// the chunks in memory (a copy of `chunks`, made before the clock starts).
vorlan::VolumeData read_or_exit(const std::string& path, std::vector<std::vector<std::byte>>* chunks) {
    auto volume = chunks ? nexrad::read_level2_chunks(std::move(*chunks), nexrad::IncompleteSweepPolicy::Keep)
                         : nexrad::read_level2_file(path, nexrad::IncompleteSweepPolicy::Keep);
    if (!volume) fail(path + ": " + volume.error().display());
    return std::move(volume).value();
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 7;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--repeat") == 0) {
        repeat = std::max(1, std::atoi(argv[2]));
        first = 3;
    }
    if (first + 1 != argc) fail(std::string("usage: ") + argv[0] + " [--repeat N] FILE|DIRECTORY");
    const std::string path = argv[first];
    const bool chunk_set = std::filesystem::is_directory(path);
    const auto chunks = chunk_set ? read_chunks(path) : std::vector<std::vector<std::byte>>{};
    std::vector<std::vector<std::byte>> chunks_copy;
    const auto timed_read = [&] {
        chunks_copy = chunks;
        const auto start = usage_now();
        auto volume = read_or_exit(path, chunk_set ? &chunks_copy : nullptr);
        return std::pair(start, std::move(volume));
    };

    // Memory first, while the high-water mark is still the start-up one; the
    // process-wide pool is started before, as it outlives any read.
    auto warm = vorlan::pool::for_each_index<vorlan::RadarError>(64, [](std::size_t) -> vorlan::Result<void> {
        return vorlan::Ok{};
    });
    if (!warm) fail("pool failed");
    const double rss_before_mb = status_mb("VmRSS");
    Digest digest;
    {
        digest = digest_of(timed_read().second);
    }
    const double peak_mb = status_mb("VmHWM") - rss_before_mb;

    std::vector<std::byte> bytes;
    if (chunk_set) {
        auto joined = nexrad::join_chunks(chunks);
        if (!joined) fail(path + ": " + joined.error().display());
        bytes = std::move(joined).value();
    } else {
        auto read = vorlan::read_whole_file(path);
        if (!read) fail(path + ": " + read.error().display());
        bytes = std::move(read).value();
    }
    auto spans = nexrad::split_ldm_records(bytes);
    if (!spans) fail(path + ": not an LDM record stream");
    std::size_t decompressed = 0;
    std::vector<std::byte> out;
    const auto decompress_all = [&] {
        std::size_t total = 0;
        for (const auto& span : *spans) {
            auto length = nexrad::decompress_record_into(span, out);
            if (!length) fail("decompression failed");
            total += *length;
        }
        return total;
    };
    decompressed = decompress_all();
    std::vector<double> record_s;
    for (const auto& span : *spans) {
        std::vector<double> times;
        for (int i = 0; i < std::min(repeat, 3); ++i) {
            const Usage start = usage_now();
            if (!nexrad::decompress_record_into(span, out)) fail("decompression failed");
            times.push_back(cost_since(start).wall_s);
        }
        record_s.push_back(median(times));
    }
    const double largest_s = *std::max_element(record_s.begin(), record_s.end());
    // The same decompression spread over the pool, no decoding: what bzip2
    // alone costs when every worker runs at once on this machine.
    const auto decompress_on_pool = [&] {
        auto status = vorlan::pool::for_each_index<vorlan::RadarError>(
            spans->size(), [&](std::size_t i) -> vorlan::Result<void> {
                thread_local std::vector<std::byte> buffer;
                if (!nexrad::decompress_record_into((*spans)[i], buffer)) fail("decompression failed");
                return vorlan::Ok{};
            });
        if (!status) fail("pool failed");
    };

    std::vector<Cost> floor_costs, pool_floor_costs, read_costs, decode_costs, build_costs;
    for (int i = 0; i < repeat; ++i) {
        Usage start = usage_now();
        decompress_all();
        floor_costs.push_back(cost_since(start));
        start = usage_now();
        decompress_on_pool();
        pool_floor_costs.push_back(cost_since(start));

        {
            const auto [read_start, volume] = timed_read();
            read_costs.push_back(cost_since(read_start));  // freeing the volume is not part of the read
        }

        start = usage_now();
        auto decoded = nexrad::decode_archive(bytes);
        if (!decoded) fail(decoded.error().display());
        decode_costs.push_back(cost_since(start));
        start = usage_now();
        vorlan::GridBudget budget(vorlan::RADAR_GRID_BOUND, bytes.size());
        auto built =
            nexrad::build_volume(std::move(decoded).value(), path, nexrad::IncompleteSweepPolicy::Keep, budget);
        build_costs.push_back(cost_since(start));
    }
    const Cost floor = median_cost(floor_costs), pool_floor = median_cost(pool_floor_costs),
               read = median_cost(read_costs), decode = median_cost(decode_costs), build = median_cost(build_costs);

    const std::size_t workers = vorlan::pool::thread_count();
    const double goal_floor_s = workers == 1 ? floor.wall_s : std::max(floor.wall_s / workers, largest_s);
    const double goal_ratio = workers == 1 ? 1.10 : 1.3;
    const double ratio = read.wall_s / goal_floor_s;
    std::printf("%s\n", path.c_str());
    std::printf("  pool workers %zu, %zu records, %.1f MB input, %.1f MB decompressed, %.1f MB returned, digest %016llx\n",
                workers, spans->size(), bytes.size() / 1e6, decompressed / 1e6, digest.megabytes(),
                static_cast<unsigned long long>(digest.value()));
    std::printf("  libbz2 floor (sequential) %8.1f ms wall %8.1f ms CPU   largest record %.1f ms\n", floor.wall_s * 1e3,
                floor.cpu_s * 1e3, largest_s * 1e3);
    std::printf("  libbz2 on the pool        %8.1f ms wall %8.1f ms CPU\n", pool_floor.wall_s * 1e3,
                pool_floor.cpu_s * 1e3);
    std::printf("  whole read                %8.1f ms wall %8.1f ms CPU   %.0f minor faults\n", read.wall_s * 1e3,
                read.cpu_s * 1e3, read.minor_faults);
    std::printf("    decode_archive          %8.1f ms wall %8.1f ms CPU   %.0f minor faults\n", decode.wall_s * 1e3,
                decode.cpu_s * 1e3, decode.minor_faults);
    std::printf("    build_volume            %8.1f ms wall %8.1f ms CPU   %.0f minor faults\n", build.wall_s * 1e3,
                build.cpu_s * 1e3, build.minor_faults);
    std::printf("  ratio %.3fx against %s %.1f ms (goal <= %.2fx): %s;  CPU / floor CPU %.3fx\n", ratio,
                workers == 1 ? "the floor" : (goal_floor_s == largest_s ? "the largest record" : "floor / workers"),
                goal_floor_s * 1e3, goal_ratio, ratio <= goal_ratio ? "met" : "MISSED", read.cpu_s / floor.cpu_s);
    std::printf("  peak memory of the first read %.1f MB\n", peak_mb);
    return 0;
}
