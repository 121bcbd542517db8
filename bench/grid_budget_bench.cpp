// How far below the per-read grid budget every real file of the test data
// stays: the cells its read charges (grids, Level III level grids, Level II
// decoded radials) against the bytes the read was given and its format's
// bound. Level II is read under keep and pad, through the read's own steps so
// that its budget can be looked at.
// Wrapped files (.gz, whole-file .bz2) are unwrapped first, as callers hand
// them to the module; a chunk folder is one read of all its chunks.
//
//   cmake -S . -B build/bench -DVORLAN_BUILD_BENCH=ON -DVORLAN_BUILD_MODULE=OFF -DVORLAN_BUILD_TESTS=OFF
//   cmake --build build/bench --target grid_budget_bench
//   build/bench/bench/grid_budget_bench [TESTDATA]   (default: VORLAN_TESTDATA)
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.hpp"
#include "backends/cfradial1/backend.hpp"
#include "backends/common/bz2_stream.hpp"
#include "backends/nexrad/chunks.hpp"
#include "backends/nexrad/decode/volume.hpp"
#include "backends/nexrad/volume.hpp"
#include "backends/nexrad_level3/backend.hpp"
#include "backends/sigmet/backend.hpp"
#include "util/grid_budget.hpp"
#include "util/read_file.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::byte>;

Bytes gunzip(const Bytes& packed) {
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) fail("zlib init");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    Bytes out;
    int status = Z_OK;
    while (status == Z_OK) {
        out.resize(out.size() + (1 << 20));
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + stream.total_out);
        stream.avail_out = 1 << 20;
        status = inflate(&stream, Z_NO_FLUSH);
    }
    out.resize(stream.total_out);
    inflateEnd(&stream);
    if (status != Z_STREAM_END) fail("corrupt gzip file");
    return out;
}

Bytes bunzip2(const Bytes& packed) {
    Bytes out;
    auto length = vorlan::Bz2Stream::create()->decompress_into(packed, out, std::uint64_t{1} << 32);
    if (!length) fail(length.error().text);
    out.resize(*length);
    return out;
}

Bytes read_or_exit(const fs::path& path) {
    auto bytes = vorlan::read_whole_file(path.string());
    if (!bytes) fail(path.string() + ": " + bytes.error().display());
    return std::move(bytes).value();
}

// The module's input for a file: unwrapped when wrapped.
Bytes input_of(const fs::path& path) {
    Bytes bytes = read_or_exit(path);
    if (path.extension() == ".gz") return gunzip(bytes);
    if (path.extension() == ".bz2") return bunzip2(bytes);
    return bytes;
}

// Cells of every grid of the volume, level grids included (charged as cells
// too), and their bytes.
struct GridSize {
    std::uint64_t cells = 0;
    std::uint64_t bytes = 0;
};

GridSize grids_of(const vorlan::VolumeData& volume) {
    GridSize size;
    for (const vorlan::SweepData& sweep : volume.sweeps) {
        for (const auto& [name, moment] : sweep.moments) {
            size.cells += moment.data.size();
            size.bytes += moment.data.size() * sizeof(float);
            if (moment.raw_levels) {
                size.cells += moment.raw_levels->size();
                size.bytes += moment.raw_levels->size();
            }
        }
    }
    return size;
}

// The highest charge per input byte met, per format.
std::vector<std::pair<std::string, double>> highest;

void note_highest(const std::string& format, double ratio) {
    for (auto& [name, value] : highest) {
        if (name == format) {
            value = std::max(value, ratio);
            return;
        }
    }
    highest.emplace_back(format, ratio);
}

void report(const std::string& format, const std::string& name, vorlan::GridBound bound, std::uint64_t input_bytes,
            const vorlan::Result<vorlan::VolumeData>& volume, std::uint64_t charged_cells) {
    if (!volume) {
        std::printf("%-92s %11llu  not read: %s\n", name.c_str(), static_cast<unsigned long long>(input_bytes),
                    volume.error().display().c_str());
        return;
    }
    const GridSize grids = grids_of(*volume);
    const vorlan::GridBudget budget(bound, input_bytes);
    const double per_byte = input_bytes == 0 ? 0.0 : static_cast<double>(grids.bytes) / static_cast<double>(input_bytes);
    const double charged_per_byte =
        input_bytes == 0 ? 0.0 : static_cast<double>(charged_cells) / static_cast<double>(input_bytes);
    const double used = static_cast<double>(charged_cells) / static_cast<double>(budget.limit_cells());
    note_highest(format, charged_per_byte);
    std::printf("%-92s %11llu %9.1f %7.1f %12llu %9.2f %12llu %7.2f%%\n", name.c_str(),
                static_cast<unsigned long long>(input_bytes), static_cast<double>(grids.bytes) / (1 << 20), per_byte,
                static_cast<unsigned long long>(charged_cells), charged_per_byte,
                static_cast<unsigned long long>(budget.limit_cells()), 100.0 * used);
}

// A volume's read whose charges are kept: grids and decoded radials.
void report_level2(const std::string& name, const Bytes& bytes) {
    using vorlan::nexrad::IncompleteSweepPolicy;
    for (const auto& [policy, label] : {std::pair{IncompleteSweepPolicy::Keep, " keep"},
                                        std::pair{IncompleteSweepPolicy::Pad, " pad"}}) {
        vorlan::GridBudget budget(vorlan::RADAR_GRID_BOUND, bytes.size());
        auto decoded = vorlan::nexrad::decode_archive(bytes, budget);
        vorlan::Result<vorlan::VolumeData> volume =
            decoded ? vorlan::nexrad::build_volume(std::move(decoded).value(), name, policy, budget)
                    : vorlan::Result<vorlan::VolumeData>(decoded.error());
        report("Level II", name + label, vorlan::RADAR_GRID_BOUND, bytes.size(), volume, budget.charged_cells());
    }
}

// Reads that charge exactly their grids (Level III: its level grids too).
void report_grids(const std::string& format, const std::string& name, vorlan::GridBound bound,
                  std::uint64_t input_bytes, const vorlan::Result<vorlan::VolumeData>& volume) {
    report(format, name, bound, input_bytes, volume, volume ? grids_of(*volume).cells : 0);
}

std::vector<fs::path> entries(const fs::path& folder) {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(folder)) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

int main(int argc, char** argv) {
    const char* env = std::getenv("VORLAN_TESTDATA");
    if (argc < 2 && env == nullptr) fail("usage: grid_budget_bench TESTDATA (or set VORLAN_TESTDATA)");
    const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::path(env);
    std::printf("%-92s %11s %9s %7s %12s %9s %12s %8s\n", "file", "input B", "grid MiB", "B/B", "charged", "cells/B",
                "bound cells", "of bound");
    for (const char* folder : {"nexrad-level2", "nexrad-level2/unwrapped"}) {
        for (const fs::path& path : entries(root / folder)) {
            if (!fs::is_regular_file(path)) continue;
            report_level2(std::string(folder) + "/" + path.filename().string(), input_of(path));
        }
    }
    for (const fs::path& path : entries(root / "nexrad-level2-chunks")) {
        std::vector<Bytes> chunks;
        if (fs::is_directory(path)) {
            for (const fs::path& chunk : entries(path)) chunks.push_back(read_or_exit(chunk));
        } else {
            chunks.push_back(read_or_exit(path));
        }
        auto joined = vorlan::nexrad::join_chunks(std::move(chunks));
        if (!joined) fail(joined.error().display());
        report_level2("nexrad-level2-chunks/" + path.filename().string(), *joined);
    }
    for (const fs::path& path : entries(root / "sigmet")) {
        Bytes bytes = input_of(path);
        const std::uint64_t size = bytes.size();
        report_grids("SIGMET", "sigmet/" + path.filename().string(), vorlan::RADAR_GRID_BOUND, size,
                     vorlan::sigmet::SigmetBackend().read_bytes(std::move(bytes)));
    }
    for (const fs::path& path : entries(root / "cfradial1")) {
        report_grids("CfRadial1", "cfradial1/" + path.filename().string(), vorlan::CFRADIAL1_GRID_BOUND,
                     fs::file_size(path), vorlan::cfradial1::CfRadial1Backend().read(path.string()));
    }
    for (const fs::path& path : entries(root / "nexrad-level3")) {
        Bytes bytes = read_or_exit(path);
        const std::uint64_t size = bytes.size();
        report_grids("Level III", "nexrad-level3/" + path.filename().string(), vorlan::RADAR_GRID_BOUND, size,
                     vorlan::nexrad_level3::Level3Backend().read_bytes(std::move(bytes)));
    }
    for (const auto& [format, ratio] : highest) std::printf("highest %s: %.2f cells per input byte\n", format.c_str(), ratio);
    return 0;
}
