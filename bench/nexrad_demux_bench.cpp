// Times decoding one moment of a 720-radial sweep span with the pool's
// workers against sequential plain libbz2 decompression of the same records
// (the floor). Run without arguments it re-runs itself with 1 worker and with
// every CPU (VORLAN_NUM_THREADS) and prints both.
#include <bzlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "backends/nexrad/decode/framing.hpp"
#include "backends/nexrad/demux/sweep.hpp"
#include "util/pool.hpp"
#include "util/read_file.hpp"

namespace {

constexpr int REPEATS = 31;

// KLOT 2026-03-28, elevation 1: chunks 2 to 7, 720 radials.
std::vector<std::byte> sweep_span() {
    const char* root = std::getenv("VORLAN_TESTDATA");
    const std::filesystem::path folder =
        std::filesystem::path(root ? root : "../shared/testdata") / "nexrad-level2-chunks/nexrad_chunks_KLOT";
    std::vector<std::byte> span;
    for (int chunk = 2; chunk <= 7; ++chunk) {
        char name[32];
        std::snprintf(name, sizeof name, "20260328-201457-%03d-I", chunk);
        const auto bytes = vorlan::read_whole_file(folder / name);
        if (!bytes) {
            std::fprintf(stderr, "%s: %s (set VORLAN_TESTDATA)\n", (folder / name).c_str(),
                         bytes.error().display().c_str());
            std::exit(1);
        }
        span.insert(span.end(), bytes->begin(), bytes->end());
    }
    return span;
}

double elapsed_ms(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Every record decompressed one after another with plain libbz2; the
// slowest record's share of the time goes to `largest_share`.
std::size_t decompress_sequentially(std::span<const std::byte> span, double& largest_share) {
    auto records = vorlan::nexrad::split_ldm_records(span);
    if (!records) std::exit(1);
    std::size_t total = 0;
    std::vector<char> out(1 << 20);
    std::vector<double> record_ms;
    for (const auto& record : *records) {
        const auto start = Clock::now();
        bz_stream stream{};
        BZ2_bzDecompressInit(&stream, 0, 0);
        stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(record.payload.data()));
        stream.avail_in = static_cast<unsigned>(record.payload.size());
        int status = BZ_OK;
        while (status == BZ_OK) {
            stream.next_out = out.data();
            stream.avail_out = static_cast<unsigned>(out.size());
            status = BZ2_bzDecompress(&stream);
            total += out.size() - stream.avail_out;
        }
        BZ2_bzDecompressEnd(&stream);
        record_ms.push_back(elapsed_ms(start));
    }
    double sum = 0;
    for (double ms : record_ms) sum += ms;
    largest_share = *std::max_element(record_ms.begin(), record_ms.end()) / sum;
    return total;
}

int run_once() {
    const auto span = sweep_span();
    vorlan::nexrad::demux::MomentRequest request;
    request.rows = 720;
    request.gates = 1840;
    request.output_width = 8;
    request.kind = vorlan::nexrad::MomentKind::Reflectivity;
    // Interleaved, so a change in the machine's load hits both alike.
    std::vector<double> floor_times;
    std::vector<double> decode_times;
    double largest_share = 0;
    for (int i = 0; i < REPEATS; ++i) {
        auto start = Clock::now();
        decompress_sequentially(span, largest_share);
        floor_times.push_back(elapsed_ms(start));
        start = Clock::now();
        auto words = vorlan::nexrad::demux::decode_sweep_moment(request, false, span);
        if (!words) std::exit(1);
        decode_times.push_back(elapsed_ms(start));
    }
    const double floor_ms = median(floor_times);
    const double decode_ms = median(decode_times);
    // One record per task: no speed-up beyond 1 / the slowest record's share.
    std::printf("workers=%zu decode_ms=%.2f floor_ms=%.2f ratio_to_floor=%.3f speedup_bound=%.2f\n",
                vorlan::pool::thread_count(), decode_ms, floor_ms, decode_ms / floor_ms, 1.0 / largest_share);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--once") return run_once();
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned workers : {1u, cpus}) {
        const std::string command = "VORLAN_NUM_THREADS=" + std::to_string(workers) + " '" + self + "' --once";
        if (std::system(command.c_str()) != 0) return 1;
    }
    return 0;
}
