// Whole-file seeds and record-aligned cuts for the SIGMET and Level III
// harnesses.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "backends/sigmet/product_header.hpp"
#include "seeds.hpp"

namespace vorlan::fuzz::seeds {
namespace {

// Larger products only slow every mutation down.
constexpr std::uintmax_t MAX_LEVEL3_SEED_BYTES = 80 * 1024;

// The headers of a RAW volume, the first `count` data records of each of its
// first two sweeps, then a record of sweep number -1, which ends the walk:
// sweeps of several moments whose last rays that record cuts short, read
// without error, small enough to fuzz.
std::vector<std::byte> sweep_starts(std::span<const std::byte> file, std::size_t count) {
    auto layout = sigmet::read_file_layout(file);
    if (!layout) die("not a RAW volume to cut");
    const std::size_t start = layout->raw_data_start;
    if (start + sigmet::RECORD_BYTES > file.size()) die("no data record to cut");
    const auto record = [&](std::size_t offset) { return file.subspan(offset, sigmet::RECORD_BYTES); };
    std::vector<std::byte> seed(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(start));
    std::size_t taken[2] = {0, 0};
    for (std::size_t offset = start; offset + sigmet::RECORD_BYTES <= file.size(); offset += sigmet::RECORD_BYTES) {
        std::int16_t sweep;
        std::memcpy(&sweep, file.data() + offset + 2, sizeof sweep);
        if (sweep < 1 || sweep > 2) break;
        if (taken[sweep - 1]++ < count) seed.insert(seed.end(), record(offset).begin(), record(offset).end());
    }
    const std::size_t end = seed.size();
    seed.insert(seed.end(), record(start).begin(), record(start).end());
    const std::int16_t no_sweep = -1;
    std::memcpy(seed.data() + end + 2, &no_sweep, sizeof no_sweep);
    return seed;
}

}  // namespace

void add_file_seeds(SeedWriter& seeds) {
    for (const char* whole : {"example_sigmet_ppi.sigmet", "example_sigmet_rhi.sigmet"})
        seeds.add("sigmet_bytes", whole, seeds.read(std::string("sigmet/") + whole));
    // A whole volume followed by the first byte of a record header.
    auto cut_header = seeds.read("sigmet/example_sigmet_ppi.sigmet");
    cut_header.push_back(std::byte{1});
    seeds.add("sigmet_bytes", "example_sigmet_ppi-cut-header", cut_header);
    // The product and ingest headers and the first data records of real
    // volumes (the 16-bit types, ten sweeps) and of a non-RAW product.
    for (const char* cut : {"SUR210819000227.RAWKPJV", "cor-main131125105503.RAW2049", "SUR160703221033.RHI71PE"})
        seeds.add("sigmet_bytes", std::string(cut) + "-8-records",
                  prefix(seeds.read(std::string("sigmet/") + cut), 8 * sigmet::RECORD_BYTES));
    for (const char* volume : {"SUR210819000227.RAWKPJV", "cor-main131125105503.RAW2049"})
        seeds.add("sigmet_bytes", std::string(volume) + "-sweep-starts",
                  sweep_starts(seeds.read(std::string("sigmet/") + volume), 3));
    // Counted sweeps whose empty trailing positions spill into a continuation
    // record (numbered like the sweep, or 0): layouts no cut of a real file has.
    for (const char* crafted : {"sigmet-counted-sweep-trailing-empty.raw", "sigmet-counted-sweep-trailing-empty-record0.raw"})
        seeds.add("sigmet_bytes", crafted, seeds.read_path(seeds.bad_input(crafted)));

    std::vector<std::filesystem::path> products;
    for (const auto& entry : std::filesystem::directory_iterator(seeds.source("nexrad-level3")))
        if (entry.is_regular_file() && entry.file_size() <= MAX_LEVEL3_SEED_BYTES) products.push_back(entry.path());
    std::sort(products.begin(), products.end());
    for (const auto& product : products)
        seeds.add("level3_bytes", product.filename().string(), seeds.read("nexrad-level3/" + product.filename().string()));
}

}  // namespace vorlan::fuzz::seeds
