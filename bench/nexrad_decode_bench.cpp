// Level II decoding speed: decode_archive with one worker and with every
// worker, against the floor of plain sequential libbz2 decompression of the
// same records. Decoding runs in fresh child processes, one started with
// VORLAN_NUM_THREADS=1, since the pool is sized once per process.
//
//   nexrad_decode_bench [--repeat N] FILE...
#include <bzlib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "backends/nexrad/decode/framing.hpp"
#include "backends/nexrad/decode/volume.hpp"
#include "util/pool.hpp"
#include "util/read_file.hpp"

extern char** environ;

namespace {

using vorlan::nexrad::RecordSpan;

// Best time of `repeat` runs of work(), which returns what the run made:
// freeing that is left out of the timing.
template <class Work>
double best_of(int repeat, Work&& work) {
    double best = 1e300;
    for (int i = 0; i < repeat; ++i) {
        const auto start = Clock::now();
        [[maybe_unused]] auto made = work();
        best = std::min(best, seconds_since(start));
    }
    return best;
}

std::vector<std::byte> read_or_exit(const std::string& path) {
    auto bytes = vorlan::read_whole_file(path);
    if (!bytes) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), bytes.error().display().c_str());
        std::exit(2);
    }
    return std::move(bytes).value();
}

double decode_seconds(const std::vector<std::byte>& bytes, int repeat) {
    return best_of(repeat, [&] {
        auto volume = vorlan::nexrad::decode_archive(bytes);
        if (!volume) {
            std::fprintf(stderr, "%s\n", volume.error().display().c_str());
            std::exit(2);
        }
        return volume;
    });
}

// Plain libbz2 into a buffer large enough for any record of the file.
std::size_t bunzip(const RecordSpan& span, std::vector<char>& out) {
    bz_stream stream{};
    BZ2_bzDecompressInit(&stream, 0, 0);
    stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(span.payload.data()));
    stream.avail_in = static_cast<unsigned>(span.payload.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<unsigned>(out.size());
    const int code = BZ2_bzDecompress(&stream);
    BZ2_bzDecompressEnd(&stream);
    if (code != BZ_STREAM_END) {
        std::fprintf(stderr, "libbz2 failed (%d) at record offset %zu\n", code, span.offset);
        std::exit(2);
    }
    return out.size() - stream.avail_out;
}

// Runs this program again (with `workers` pool workers, or the default when
// 0) and reads its decoding time.
double child_decode_seconds(const char* self, const std::string& path, int repeat, std::size_t workers) {
    // The child's stdout is tied to the write end of this pipe, and the parent reads its one
    // printed figure from the read end.
    int fds[2];
    if (pipe(fds) != 0) std::exit(2);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> env_strings;
    for (char** e = environ; *e != nullptr; ++e) {
        // When a worker count is forced, both worker-count variables are dropped so the child sees
        // only the one added below. With 0, the environment passes through unchanged and the
        // child's pool takes its default size.
        const bool sets_workers = std::strncmp(*e, "VORLAN_NUM_THREADS=", 19) == 0 || std::strncmp(*e, "VORLAN_THREADS=", 15) == 0;
        if (workers == 0 || !sets_workers) env_strings.emplace_back(*e);
    }
    if (workers != 0) env_strings.push_back("VORLAN_NUM_THREADS=" + std::to_string(workers));
    std::vector<char*> env;
    for (auto& s : env_strings) env.push_back(s.data());
    env.push_back(nullptr);
    std::string repeat_text = std::to_string(repeat);
    // This argument list matches the child branch of main: argc 4, "--child", the repeat count,
    // then the path.
    char* argv[] = {const_cast<char*>(self), const_cast<char*>("--child"), repeat_text.data(),
                    const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    // The program is started again from /proc/self/exe, so `self` only serves as the child's
    // argv[0].
    if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, env.data()) != 0) std::exit(2);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its copy of the write end so that the read below sees end of file, rather
    // than blocking, if the child dies without printing.
    close(fds[1]);
    char text[64] = {};
    // One read is enough because the child prints a single short "%.9f\n" line. A failed read, an
    // abnormal exit or a nonzero status ends the parent with status 2.
    const ssize_t got = read(fds[0], text, sizeof text - 1);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(2);
    return std::strtod(text, nullptr);
}

void report(const char* self, const std::string& path, int repeat) {
    const auto bytes = read_or_exit(path);
    auto spans = vorlan::nexrad::split_ldm_records(bytes);
    if (!spans) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), spans.error().display().c_str());
        std::exit(2);
    }
    // This 64 MiB (67,108,864-byte) buffer is reused for every record, so any record whose
    // decompressed size exceeds it makes bunzip exit.
    std::vector<char> out(64 << 20);
    std::size_t decompressed = 0;
    // This untimed pass totals the decompressed size for the report and warms the caches before
    // the floor is timed.
    for (const RecordSpan& span : *spans) decompressed += bunzip(span, out);
    const double floor = best_of(repeat, [&] {
        std::size_t total = 0;
        for (const RecordSpan& span : *spans) total += bunzip(span, out);
        return total;
    });
    double largest = 0;
    // This is the best-of time of the slowest single record: the decode cannot finish faster than
    // that however many workers it has.
    for (const RecordSpan& span : *spans) largest = std::max(largest, best_of(repeat, [&] { return bunzip(span, out); }));

    const double one = child_decode_seconds(self, path, repeat, 1);
    const double all = child_decode_seconds(self, path, repeat, 0);
    // The parent's pool count is taken under the same environment that the default child receives.
    const std::size_t workers = vorlan::pool::thread_count();
    // The multi-worker goal is the larger of one-worker time over 0.75 × workers and the slowest
    // record. For example, 800 ms with 8 workers gives 800 / 6 ≈ 133 ms; if the largest record
    // takes 150 ms, the bound is 150 ms.
    const double bound = std::max(one / (0.75 * static_cast<double>(workers)), largest);
    std::printf("%s\n", path.c_str());
    std::printf("  records %zu, %.1f MB compressed, %.1f MB decompressed\n", spans->size(), bytes.size() / 1e6,
                decompressed / 1e6);
    std::printf("  libbz2 floor (sequential)   %8.1f ms   largest record %.1f ms\n", floor * 1e3, largest * 1e3);
    std::printf("  decode, 1 worker            %8.1f ms   %.3fx floor (target <= 1.15x)\n", one * 1e3, one / floor);
    std::printf("  decode, %zu workers          %8.1f ms   speed-up %.2fx (target >= %.2fx, or time <= %.1f ms)\n",
                workers, all * 1e3, one / all, 0.75 * static_cast<double>(workers), bound * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    // This is child mode: it prints only the best decode time, for child_decode_seconds to parse.
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        const auto bytes = read_or_exit(argv[3]);
        std::printf("%.9f\n", decode_seconds(bytes, std::atoi(argv[2])));
        return 0;
    }
    int repeat = 5;
    int first = 1;
    // "--repeat" is recognised only as the first argument; anything else is taken as a file path.
    if (argc > 2 && std::strcmp(argv[1], "--repeat") == 0) {
        repeat = std::max(1, std::atoi(argv[2]));
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--repeat N] FILE...\n", argv[0]);
        return 2;
    }
    std::printf("pool workers: %zu\n", vorlan::pool::thread_count());
    for (int i = first; i < argc; ++i) report(argv[0], argv[i], repeat);
    return 0;
}
