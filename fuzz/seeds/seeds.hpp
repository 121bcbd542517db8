// The seed corpora of the harnesses, cut at run time from the recorded radar
// files (never stored in the repository).
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vorlan::fuzz::seeds {

// Writes seeds as <root>/<harness>/<name>; reads the recorded files below
// the test-data folder, and a few crafted ones beside it. Any failure ends
// the tool with a message.
class SeedWriter {
public:
    SeedWriter(std::filesystem::path testdata, std::filesystem::path root);

    std::vector<std::byte> read(const std::string& relative) const { return read_path(source(relative)); }
    std::vector<std::byte> read_path(const std::filesystem::path& path) const;
    std::filesystem::path source(const std::string& relative) const { return testdata_ / relative; }
    // A crafted file of the bad-input folder beside the test-data folder.
    std::filesystem::path bad_input(const std::string& name) const {
        return (testdata_ / "..").lexically_normal() / "bad-input" / name;
    }
    void add(const std::string& harness, const std::string& name, std::span<const std::byte> bytes);
    std::filesystem::path scratch_file(const std::string& name) const { return root_ / name; }

private:
    std::filesystem::path testdata_;
    std::filesystem::path root_;
};

[[noreturn]] void die(const std::string& what);

// The first `count` bytes (all of them when fewer).
std::span<const std::byte> prefix(std::span<const std::byte> bytes, std::size_t count);

// The start of a message stream up to (not including) its message number
// `count`; the whole stream when it has no more messages.
std::span<const std::byte> first_messages(std::span<const std::byte> stream, std::size_t count);

void add_level2_seeds(SeedWriter& seeds);    // level2_bytes, level2_chunks
void add_moment_seeds(SeedWriter& seeds);    // nexrad_record_moment, nexrad_span_moment
void add_dealias_seeds(SeedWriter& seeds);   // dealias
void add_file_seeds(SeedWriter& seeds);      // sigmet_bytes, level3_bytes
void add_netcdf_seeds(SeedWriter& seeds);    // cfradial1_netcdf4, cfradial1_classic

}  // namespace vorlan::fuzz::seeds
