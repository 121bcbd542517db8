// Level III decoding speed per product: decode_level3 against the floor of
// plain libbz2 decompression of its symbology into a ready buffer (a copy
// for a plain payload).
// Decodes take well under a millisecond, so each figure is the best of five
// batches of N calls, divided by N.
//
//   nexrad_level3_bench [--batch N] FILE...
#include <bzlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "backends/nexrad_level3/decode/header.hpp"
#include "backends/nexrad_level3/decode/symbology.hpp"  // SYMBOLOGY_CAP_BYTES
#include "backends/nexrad_level3/decode/volume.hpp"
#include "util/read_file.hpp"

namespace {

constexpr int BATCHES = 5;

template <class Work>
double seconds_per_call(int batch, Work&& work) {
    double best = 1e300;
    for (int b = 0; b < BATCHES; ++b) {
        const auto start = Clock::now();
        for (int i = 0; i < batch; ++i) work();
        best = std::min(best, seconds_since(start));
    }
    return best / batch;
}

void bench_file(const std::string& path, int batch) {
    auto bytes = vorlan::read_whole_file(path);
    if (!bytes) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), bytes.error().display().c_str());
        std::exit(2);
    }
    auto volume = vorlan::nexrad_level3::decode_level3(*bytes);
    if (!volume) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), volume.error().display().c_str());
        return;
    }
    const std::size_t gates = volume->sweeps[0].moments.begin()->second.data.size();
    const auto offset = *vorlan::nexrad_level3::find_message_header(*bytes);
    const auto payload = std::span<const std::byte>(*bytes).subspan(static_cast<std::size_t>(offset) + 120);

    const double decode = seconds_per_call(batch, [&] {
        auto made = vorlan::nexrad_level3::decode_level3(*bytes);
        if (!made) std::abort();
    });
    std::vector<char> out(vorlan::nexrad_level3::SYMBOLOGY_CAP_BYTES);
    std::vector<char> in(reinterpret_cast<const char*>(payload.data()),
                         reinterpret_cast<const char*>(payload.data()) + payload.size());
    const bool compressed = payload.size() >= 2 && in[0] == 'B' && in[1] == 'Z';
    const double floor = seconds_per_call(batch, [&] {
        if (!compressed) {
            std::memcpy(out.data(), in.data(), std::min(in.size(), out.size()));
            return;
        }
        auto length = static_cast<unsigned>(out.size());
        // BZ_OUTBUFF_FULL is never met here; a trailer after the stream is.
        const int code = BZ2_bzBuffToBuffDecompress(out.data(), &length, in.data(), static_cast<unsigned>(in.size()), 0, 0);
        if (code != BZ_OK && code != BZ_DATA_ERROR_MAGIC) std::abort();
    });
    const char* name = std::strrchr(path.c_str(), '/');
    std::printf("%-34s %8zu gates  decode %8.1f us  symbology floor %8.1f us  rest %6.1f us  %6.0f Mgates/s\n",
                name ? name + 1 : path.c_str(), gates, decode * 1e6, floor * 1e6, (decode - floor) * 1e6,
                gates / decode / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    int batch = 200;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--batch") == 0) {
        batch = std::max(1, std::atoi(argv[2]));
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: nexrad_level3_bench [--batch N] FILE...\n");
        return 2;
    }
    for (int i = first; i < argc; ++i) bench_file(argv[i], batch);
    return 0;
}
