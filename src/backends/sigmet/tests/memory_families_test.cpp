// Crafted files that scale one count at a time, each at two sizes: what a
// read or scan keeps beyond its charge must not grow with the count (the
// heap meter measures every call), and the larger must stay under its bound.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "backends/sigmet/backend.hpp"
#include "backends/sigmet/tests/iris_fixture.hpp"
#include "testing/heap_meter_gtest.hpp"

namespace vorlan::sigmet {
namespace {

using testing::DataHeaderSpec;
using testing::IrisFile;
using testing::TASK;
using testing::write_temp;
using vorlan::testing::expect_charge_follows_count;
using vorlan::testing::measure_call;

constexpr std::size_t BIN_COUNT = TASK + 782;
constexpr std::size_t SWEEP_COUNT = TASK + 938;
constexpr std::uint16_t END_OF_RAY = 1;
constexpr std::uint16_t LITERAL_RUN = 0x8000;
// 8-bit bins 0x40 0x42 (0 and 1 dBZ) then 0x44 0x46, as two words.
constexpr std::uint16_t LOW = 0x4240;
constexpr std::uint16_t HIGH = 0x4644;
// The most rays per 360 degrees a data header can give.
constexpr std::int16_t MOST_RAYS = 32767;
// Codes of 8-bit data types of as many moments.
const std::vector<unsigned> TWELVE_TYPES = {1, 2, 3, 4, 5, 14, 16, 18, 19, 55, 71, 73};

// A data header of `rays` rays per 360 degrees for each of `codes`.
std::vector<DataHeaderSpec> headers_of(const std::vector<unsigned>& codes, std::size_t rays) {
    std::vector<DataHeaderSpec> headers;
    for (unsigned code : codes) {
        const auto type = static_cast<std::uint16_t>(code);
        headers.push_back({.data_type = type, .rays_per_360 = static_cast<std::int16_t>(rays)});
    }
    return headers;
}

IrisFile with_sweep_count(std::size_t sweeps) {
    IrisFile file;
    file.put<std::int16_t>(SWEEP_COUNT, static_cast<std::int16_t>(sweeps));
    return file;
}

// `sweeps` sweeps of the fixture's four rays of four bins, a record each.
IrisFile full_sweeps(std::size_t sweeps) {
    IrisFile file = with_sweep_count(sweeps);
    for (std::size_t k = 1; k <= sweeps; ++k) {
        file.begin_sweep(static_cast<std::int16_t>(k), {{}});
        for (int r = 0; r < 4; ++r) file.ray(0x1000, 0, 0x1000, 0, {LOW, HIGH});
    }
    return file;
}

// One sweep of `rays` rays of four bins in each of four 8-bit data types.
IrisFile rays_a_sweep(std::size_t rays) {
    const std::vector<unsigned> codes(TWELVE_TYPES.begin(), TWELVE_TYPES.begin() + 4);
    IrisFile file = with_sweep_count(1);
    file.set_data_types(codes);
    file.begin_sweep(1, headers_of(codes, rays));
    for (std::size_t r = 0; r < rays; ++r) {
        const auto azimuth = static_cast<std::uint16_t>(r);
        for (std::size_t t = 0; t < codes.size(); ++t) file.ray(azimuth, 0, azimuth, 0, {LOW, HIGH});
    }
    return file;
}

// One sweep of `rays` rays in each of twelve 8-bit data types, each ray its
// header alone: coded rays without a literal run of bins.
IrisFile header_only_rays(std::size_t rays) {
    IrisFile file = with_sweep_count(1);
    file.set_data_types(TWELVE_TYPES);
    file.begin_sweep(1, headers_of(TWELVE_TYPES, rays));
    for (std::size_t r = 0; r < rays * TWELVE_TYPES.size(); ++r) file.ray(0x1000, 0, 0x1000, 0, {});
    return file;
}

// One sweep of four rays of `bins` 16-bit bins.
IrisFile bins_a_ray(std::size_t bins) {
    IrisFile file = with_sweep_count(1);
    file.set_data_types({9}).put<std::uint16_t>(BIN_COUNT, static_cast<std::uint16_t>(bins));
    file.begin_sweep(1, {{.data_type = 9, .bits_per_bin = 16}});
    for (int r = 0; r < 4; ++r) file.ray(0, 0, 0, 0, std::vector<std::uint16_t>(bins, 32868));
    return file;
}

// 200 sweeps of four rays in each of `types` 8-bit data types.
IrisFile data_types_a_sweep(std::size_t types) {
    const std::vector<unsigned> codes(TWELVE_TYPES.begin(), TWELVE_TYPES.begin() + static_cast<std::ptrdiff_t>(types));
    IrisFile file = with_sweep_count(200);
    file.set_data_types(codes);
    for (std::int16_t k = 1; k <= 200; ++k) {
        file.begin_sweep(k, headers_of(codes, 4));
        for (int r = 0; r < 4; ++r)
            for (std::size_t t = 0; t < types; ++t) file.ray(0x1000, 0, 0x1000, 0, {LOW, HIGH});
    }
    return file;
}

// 16 sweeps of one ray of two bins in each of `types` 8-bit data types,
// over the most bins a task gives: their grids' rows are that long.
IrisFile data_types_of_the_most_bins(std::size_t types) {
    const std::vector<unsigned> codes(TWELVE_TYPES.begin(), TWELVE_TYPES.begin() + static_cast<std::ptrdiff_t>(types));
    IrisFile file = with_sweep_count(16);
    file.set_data_types(codes).put<std::uint16_t>(BIN_COUNT, 65535);
    for (std::int16_t k = 1; k <= 16; ++k) {
        file.begin_sweep(k, headers_of(codes, 1));
        for (std::size_t t = 0; t < types; ++t) file.ray(0x1000, 0, 0x1000, 0, {LOW});
    }
    return file;
}

// One sweep of four rays, the last after `records` records of zero runs
// that change nothing.
IrisFile records_a_sweep(std::size_t records) {
    IrisFile file = with_sweep_count(1);
    file.begin_sweep(1, {{}});
    for (int r = 0; r < 3; ++r) file.ray(0, 0, 0, 0, {LOW, HIGH});
    file.words(std::vector<std::uint16_t>(records * testing::RECORD / 2, 0)).ray(0, 0, 0, 0, {LOW, HIGH});
    return file;
}

// One sweep of the most slots, `empty` empty rays and then one with bins:
// the empty slots before it are kept.
IrisFile empty_rays_then_one(std::size_t empty) {
    IrisFile file = with_sweep_count(1);
    file.begin_sweep(1, {{.rays_per_360 = MOST_RAYS}});
    file.words(std::vector<std::uint16_t>(empty, END_OF_RAY)).ray(0, 0, 0, 0, {LOW, HIGH});
    return file;
}

// One sweep of 16 rays of `runs` literal runs of one word each, a zero run
// of two words after each (a code of 1 would end the ray), over 3 x runs
// 16-bit bins: the grid stays under the 2 MiB from which grids are mapped
// on huge-page boundaries.
IrisFile literal_runs_a_ray(std::size_t runs) {
    constexpr std::uint16_t TWO_ZERO_WORDS = 2;
    const auto bins = static_cast<std::uint16_t>(3 * runs);
    IrisFile file = with_sweep_count(1);
    file.set_data_types({9}).put<std::uint16_t>(BIN_COUNT, bins);
    file.begin_sweep(1, {{.data_type = 9, .bits_per_bin = 16, .rays_per_360 = 16}});
    std::vector<std::uint16_t> ray = {LITERAL_RUN | 6, 0, 0, 0, 0, bins, 0};
    for (std::size_t k = 0; k < runs; ++k) ray.insert(ray.end(), {LITERAL_RUN | 1, 32868, TWO_ZERO_WORDS});
    ray.push_back(END_OF_RAY);
    for (int r = 0; r < 16; ++r) file.words(ray);
    return file;
}

// `sweeps` sweeps of one slot, an empty ray: the least a sweep can be.
IrisFile least_sweeps(std::size_t sweeps) {
    IrisFile file = with_sweep_count(sweeps);
    for (std::size_t k = 1; k <= sweeps; ++k)
        file.begin_sweep(static_cast<std::int16_t>(k), {{.rays_per_360 = 1}}).words({END_OF_RAY});
    return file;
}

// `sweeps` one-record sweeps declaring the most slots, holding only empty
// rays: their coordinates, charged before any grid, take the memory.
IrisFile empty_sweeps(std::size_t sweeps) {
    IrisFile file = with_sweep_count(sweeps);
    file.put<std::uint16_t>(BIN_COUNT, 1);
    for (std::size_t k = 1; k <= sweeps; ++k)
        file.begin_sweep(static_cast<std::int16_t>(k), {{.rays_per_360 = MOST_RAYS}})
            .words(std::vector<std::uint16_t>(3000, END_OF_RAY));
    return file;
}

// The same of a type of 4 bits per bin, whose rays hold no word: no sweep
// holds a ray.
IrisFile sweeps_reading_no_word(std::size_t sweeps) {
    IrisFile file = with_sweep_count(sweeps);
    for (std::size_t k = 1; k <= sweeps; ++k)
        file.begin_sweep(static_cast<std::int16_t>(k), {{.bits_per_bin = 4, .rays_per_360 = MOST_RAYS}})
            .words({END_OF_RAY});
    return file;
}

struct Family {
    const char* count;
    std::function<IrisFile(std::size_t)> build;
    std::size_t smaller, larger;
};

class SigmetMemoryFamilies : public ::testing::TestWithParam<Family> {
protected:
    void TearDown() override { std::filesystem::remove_all(folder_); }

    const std::filesystem::path folder_ =
        std::filesystem::temp_directory_path() / ("vorlan-sigmet-families-" + std::to_string(::getpid()));
    const SigmetBackend backend{};
};

TEST_P(SigmetMemoryFamilies, WhatACallKeepsBeyondItsChargeDoesNotGrowWithTheCount) {
    const Family& family = GetParam();
    struct Calls {
        vorlan::testing::CallMemory bytes, path, scan;
    };
    const auto measure = [&](std::size_t count) {
        IrisFile file = family.build(count);
        file.pad_to_record();
        const std::string path = write_temp(folder_, std::to_string(count) + ".raw", file.bytes());
        // Each input is sized to read: a family that failed early would measure nothing.
        const auto expect_read = [&](const auto& result, const char* call) {
            EXPECT_TRUE(result) << family.count << " " << count << ", " << call << ": " << result.error().display();
        };
        Calls calls;
        calls.bytes = measure_call([&] { expect_read(backend.read_bytes(file.bytes()), "read_bytes"); });
        calls.path = measure_call([&] { expect_read(backend.read(path), "read"); });
        calls.scan = measure_call([&] { expect_read(backend.scan(path), "scan"); });
        return calls;
    };
    const Calls smaller = measure(family.smaller);
    const Calls larger = measure(family.larger);
    const std::string what = family.count;
    expect_charge_follows_count(smaller.bytes, larger.bytes, what + ", read_bytes");
    expect_charge_follows_count(smaller.path, larger.path, what + ", read");
    expect_charge_follows_count(smaller.scan, larger.scan, what + ", scan");
}

INSTANTIATE_TEST_SUITE_P(
    Counts, SigmetMemoryFamilies,
    ::testing::Values(Family{"sweeps", full_sweeps, 200, 2600}, Family{"least sweeps", least_sweeps, 1000, 10000},
                      Family{"rays a sweep", rays_a_sweep, 1000, 32000},
                      Family{"header only rays a sweep", header_only_rays, 1000, 32000},
                      Family{"bins a ray", bins_a_ray, 2000, 30000},
                      Family{"data types a sweep", data_types_a_sweep, 2, 12},
                      Family{"data types of the most bins", data_types_of_the_most_bins, 2, 12},
                      Family{"records a sweep", records_a_sweep, 4, 64},
                      Family{"empty rays", empty_rays_then_one, 1000, 30000},
                      Family{"literal runs a ray", literal_runs_a_ray, 500, 8000},
                      Family{"sweeps of empty slots", empty_sweeps, 16, 64},
                      Family{"sweeps reading no word", sweeps_reading_no_word, 16, 64}),
    [](const ::testing::TestParamInfo<Family>& info) {
        std::string name = info.param.count;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

}  // namespace
}  // namespace vorlan::sigmet
