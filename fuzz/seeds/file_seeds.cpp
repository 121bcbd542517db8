// Whole-file seeds and record-aligned cuts for the SIGMET and Level III
// harnesses.
#include <algorithm>

#include "seeds.hpp"

namespace vorlan::fuzz::seeds {
namespace {

constexpr std::size_t SIGMET_RECORD_BYTES = 6144;
// Larger products only slow every mutation down.
constexpr std::uintmax_t MAX_LEVEL3_SEED_BYTES = 80 * 1024;

}  // namespace

void add_file_seeds(SeedWriter& seeds) {
    for (const char* whole : {"example_sigmet_ppi.sigmet", "example_sigmet_rhi.sigmet"})
        seeds.add("sigmet_bytes", whole, seeds.read(std::string("sigmet/") + whole));
    // The product and ingest headers and the first data records of real
    // volumes (the 16-bit types, ten sweeps) and of a non-RAW product.
    for (const char* cut : {"SUR210819000227.RAWKPJV", "cor-main131125105503.RAW2049", "SUR160703221033.RHI71PE"})
        seeds.add("sigmet_bytes", std::string(cut) + "-8-records",
                  prefix(seeds.read(std::string("sigmet/") + cut), 8 * SIGMET_RECORD_BYTES));

    std::vector<std::filesystem::path> products;
    for (const auto& entry : std::filesystem::directory_iterator(seeds.source("nexrad-level3")))
        if (entry.is_regular_file() && entry.file_size() <= MAX_LEVEL3_SEED_BYTES) products.push_back(entry.path());
    std::sort(products.begin(), products.end());
    for (const auto& product : products)
        seeds.add("level3_bytes", product.filename().string(), seeds.read("nexrad-level3/" + product.filename().string()));
}

}  // namespace vorlan::fuzz::seeds
