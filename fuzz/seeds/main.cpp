// vorlan_fuzz_seeds TESTDATA CORPUS: writes every harness's seed corpus
// below CORPUS (one folder per harness) from the recorded files in TESTDATA.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "seeds.hpp"
#include "util/read_file.hpp"

namespace vorlan::fuzz::seeds {

// Every helper that cannot build its seed calls this, so a single failure ends the whole run with
// status 1 and nothing after it is written.
void die(const std::string& what) {
    std::fprintf(stderr, "vorlan_fuzz_seeds: %s\n", what.c_str());
    std::exit(1);
}

// The count is clamped to the size. For example, asking for 2432 bytes of a 100-byte span returns
// all 100.
std::span<const std::byte> prefix(std::span<const std::byte> bytes, std::size_t count) {
    return bytes.first(std::min(count, bytes.size()));
}

SeedWriter::SeedWriter(std::filesystem::path testdata, std::filesystem::path root)
    : testdata_(std::move(testdata)), root_(std::move(root)) {}

std::vector<std::byte> SeedWriter::read_path(const std::filesystem::path& path) const {
    auto bytes = read_whole_file(path.string());
    if (!bytes) die(path.string() + ": " + bytes.error().display());
    return std::move(bytes).value();
}

void SeedWriter::add(const std::string& harness, const std::string& name, std::span<const std::byte> bytes) {
    const auto folder = root_ / harness;
    // The harness folder is created before opening, because the stream would not open inside a
    // missing folder.
    std::filesystem::create_directories(folder);
    // trunc replaces a seed of the same name from an earlier run instead of appending to it.
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream state is checked only after the write, which catches both a failed open and a
    // failed write.
    if (!out) die("cannot write " + (folder / name).string());
}

}  // namespace vorlan::fuzz::seeds

int main(int argc, char** argv) {
    using namespace vorlan::fuzz::seeds;
    if (argc != 3) die("usage: vorlan_fuzz_seeds TESTDATA CORPUS");
    SeedWriter seeds(argv[1], argv[2]);
    add_level2_seeds(seeds);
    add_moment_seeds(seeds);
    add_dealias_seeds(seeds);
    add_file_seeds(seeds);
    add_netcdf_seeds(seeds);
    return 0;
}
