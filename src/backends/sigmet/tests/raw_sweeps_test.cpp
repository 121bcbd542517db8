// The sweep walk over crafted raw data records: record boundaries, the stop
// rules, slot counts, run-length codes, bin packing and ray geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "backends/sigmet/data_types.hpp"
#include "backends/sigmet/ray_bins.hpp"
#include "backends/sigmet/sigmet_file.hpp"
#include "backends/sigmet/tests/iris_fixture.hpp"
#include "util/pool.hpp"

namespace vorlan::sigmet {
namespace {

using testing::DataHeaderSpec;
using testing::IrisFile;
using testing::parse_under_budget;
using testing::RECORD;
using testing::TASK;

testing::ParsedUnderBudget parsed_ok(IrisFile& file) {
    auto parsed = parse_under_budget(file.bytes());
    if (!parsed.file.ok()) ADD_FAILURE() << parsed.file.error().display();
    return parsed;
}

// What data type `code` delivered at `slot` of sweep `sweep`.
RayContent content_of(const SigmetFile& parsed, std::size_t sweep, std::size_t slot, std::uint8_t code) {
    const DataTypeRays* rays = parsed.sweeps.at(sweep).rays_of(code);
    return rays == nullptr ? RayContent::Absent : rays->ray_at(slot).content;
}

// The data types that delivered a ray at `slot` of sweep `sweep`.
std::size_t types_delivered(const SigmetFile& parsed, std::size_t sweep, std::size_t slot) {
    return static_cast<std::size_t>(std::ranges::count_if(parsed.sweeps.at(sweep).data_types, [&](const DataTypeRays& rays) {
        return rays.ray_at(slot).content != RayContent::Absent;
    }));
}

// The first `bins` values of `code` at `slot` of sweep `sweep`, if it delivered a ray there.
std::optional<std::vector<float>> values_of(const SigmetFile& parsed, std::size_t sweep, std::size_t slot,
                                            std::uint8_t code, std::size_t bins = 4) {
    if (content_of(parsed, sweep, slot, code) == RayContent::Absent) return std::nullopt;
    std::vector<float> values(bins, std::numeric_limits<float>::quiet_NaN());
    const RawSweep& raw = parsed.sweeps.at(sweep);
    RayBins ray_bins(parsed.ray_source, *find_data_type(code));
    ray_bins.write_row(raw.rays_of(code)->ray_at(slot), raw.literal_runs, values);
    return values;
}

// 8-bit bins 0x40 0x42 (0 and 1 dBZ) then 0x44 0x46, as two words.
constexpr std::uint16_t LOW = 0x4240;
constexpr std::uint16_t HIGH = 0x4644;

// A sweep of the fixture's four slots, every ray written.
void full_sweep(IrisFile& file, std::int16_t number) {
    file.begin_sweep(number, {{}});
    for (int r = 0; r < 4; ++r) file.ray(0, 0, 0, 0, {LOW, HIGH});
}

TEST(SigmetRawSweeps, SweepEndingOnARecordBoundaryIsFollowedByTheNextRecord) {
    IrisFile file;
    file.begin_sweep(1, {{}});
    for (int r = 0; r < 3; ++r) file.ray(0, 0, 0, 0, {LOW, HIGH});
    // Zero runs of length 0 change nothing; they make the fourth ray end on the boundary.
    const std::size_t used = RECORD + 88 + 3 * 20;
    file.words(std::vector<std::uint16_t>((2 * RECORD - used) / 2 - 10, 0)).ray(0, 0, 0, 0, {LOW, HIGH});
    ASSERT_EQ(file.bytes().size(), 2 * RECORD);
    file.begin_sweep(2, {{.fixed_angle = 0x4000}}).ray(0, 0, 0, 0, {HIGH, LOW});

    const auto parsed_walk = parsed_ok(file);
    const SigmetFile& parsed = *parsed_walk.file;
    ASSERT_EQ(parsed.sweeps.size(), 2u);
    EXPECT_EQ(parsed.sweeps[1].index, 1u);
    EXPECT_EQ(parsed.sweeps[1].fixed_angle_deg, 90.0f);
    EXPECT_EQ(*values_of(parsed, 0, 3, 2), (std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(*values_of(parsed, 1, 0, 2), (std::vector<float>{2.0f, 3.0f, 0.0f, 1.0f}));
}

// Zero padding after the last ray, to the end of the file, ends the sweep as
// the end of the file does.
TEST(SigmetRawSweeps, FileEndingBetweenRaysOrInZeroPaddingLeavesTheRemainingSlotsEmpty) {
    for (std::size_t padding_words : {0, 100, 3100}) {  // none, inside the record, into the next one
        IrisFile file;
        file.begin_sweep(1, {{}}).ray(0, 0, 0, 7, {LOW, HIGH}).ray(0, 0, 0, 8, {LOW, HIGH});
        file.words(std::vector<std::uint16_t>(padding_words, 0));
        const auto parsed_walk = parsed_ok(file);
        const SigmetFile& parsed = *parsed_walk.file;
        ASSERT_EQ(parsed.sweeps.size(), 1u);
        const RawSweep& sweep = parsed.sweeps[0];
        ASSERT_EQ(sweep.slot_count, 4u);
        EXPECT_EQ(sweep.rays.size(), 2u) << padding_words;  // the empty slots are not kept
        EXPECT_EQ(sweep.ray_at(1).time_offset_s, 8.0f);
        for (std::size_t r : {2, 3}) {
            EXPECT_TRUE(std::isnan(sweep.ray_at(r).azimuth_deg)) << padding_words;
            EXPECT_TRUE(std::isnan(sweep.ray_at(r).elevation_deg));
            EXPECT_EQ(sweep.ray_at(r).time_offset_s, 0.0f);
            EXPECT_EQ(types_delivered(parsed, 0, r), 0u);
        }
    }
}

TEST(SigmetRawSweeps, FileEndingInsideARayFails) {
    for (const auto& ray : {std::vector<std::uint16_t>{0x8008, 0, 0, 0}, {0, 0, 0x8008, 0}, {0, 5}}) {
        IrisFile file;
        file.begin_sweep(1, {{}}).words(ray);
        const auto parsed_walk = parse_under_budget(file.bytes());
        const Result<SigmetFile>& parsed = parsed_walk.file;
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error().display(), "Malformed record at offset " + std::to_string(file.bytes().size()) +
                                                ": unexpected EOF reading u16");
    }
}

TEST(SigmetRawSweeps, ThirdSweepNumberMustBeZeroOrThree) {
    for (const auto& [number, sweeps] : {std::pair{3, 3u}, {0, 3u}, {4, 2u}, {1, 2u}}) {
        IrisFile file;
        file.put<std::int16_t>(TASK + 938, 3);
        full_sweep(file, 1);
        full_sweep(file, 2);
        full_sweep(file, static_cast<std::int16_t>(number));
        EXPECT_EQ(parsed_ok(file).file->sweeps.size(), sweeps) << number;
    }
}

TEST(SigmetRawSweeps, SlotCountIsTheRaysWrittenWhereTheFirstDataHeaderGivesThem) {
    struct Case {
        std::int16_t rays_per_360;
        std::uint16_t rays_written;
        std::size_t slots;
    };
    for (const Case& c : {Case{720, 0, 720}, Case{720, 3, 3}, Case{720, 720, 720}, Case{720, 721, 720},
                          Case{0, 0, 0}, Case{0, 5, 0}, Case{-5, 5, 0}}) {
        IrisFile file;
        file.begin_sweep(1, {{.rays_per_360 = c.rays_per_360, .rays_written = c.rays_written}});
        file.ray(0, 0, 0, 0, {LOW, HIGH});
        const auto parsed_walk = parsed_ok(file);
        const SigmetFile& parsed = *parsed_walk.file;
        ASSERT_EQ(parsed.sweeps.size(), 1u);
        EXPECT_EQ(parsed.sweeps[0].slot_count, c.slots) << c.rays_per_360 << " " << c.rays_written;
    }
}

// A sweep keeps the slots its rays filled, however many its header declares:
// the walk ends where no position holds a ray, at the end of the file or
// at once where no data header reads a word.
TEST(SigmetRawSweeps, OnlyTheSlotsThatRaysFilledAreKept) {
    struct Case {
        std::int16_t bits_per_bin;
        std::size_t filled;
    };
    for (const Case& c : {Case{8, 3}, Case{4, 0}}) {
        IrisFile file;
        file.set_data_types({2, 3});
        file.begin_sweep(1, {{.data_type = 2, .bits_per_bin = c.bits_per_bin, .rays_per_360 = 32767},
                             {.data_type = 3, .bits_per_bin = c.bits_per_bin}});
        file.words({1, 1, 1, 1}).ray(0x2000, 0, 0x2000, 0, {LOW, HIGH}).ray(0, 0, 0, 0, {LOW, HIGH});
        const auto parsed_walk = parsed_ok(file);
        const SigmetFile& parsed = *parsed_walk.file;
        const RawSweep& sweep = parsed.sweeps.at(0);
        EXPECT_EQ(sweep.slot_count, 32767u);
        EXPECT_EQ(sweep.rays.size(), c.filled) << c.bits_per_bin;
        for (const DataTypeRays& rays : sweep.data_types) EXPECT_EQ(rays.rays.size(), c.filled) << c.bits_per_bin;
        EXPECT_TRUE(std::isnan(sweep.ray_at(32766).azimuth_deg));
        EXPECT_EQ(content_of(parsed, 0, 32766, 2), RayContent::Absent);
    }
}

// Room set aside for literal runs stays within what the sweeps' own records
// can hold, a run per four bytes, over all the sweeps together.
TEST(SigmetRawSweeps, RoomForLiteralRunsFollowsTheSweepsRecords) {
    IrisFile file;
    file.put<std::int16_t>(TASK + 938, 20);
    for (std::int16_t k = 1; k <= 20; ++k) file.begin_sweep(k, {{.rays_per_360 = 32767}}).words({1});
    file.pad_to_record();
    const auto parsed_walk = parsed_ok(file);
    const SigmetFile& parsed = *parsed_walk.file;
    ASSERT_EQ(parsed.sweeps.size(), 20u);
    std::size_t runs = 0;
    for (const RawSweep& sweep : parsed.sweeps) runs += sweep.literal_runs.capacity();
    EXPECT_LE(runs * 4, file.bytes().size());
}

// Every list the walk keeps is charged as it grows (the heap meter holds
// each call to it), so a budget too small for the walk refuses it at the
// list it runs out at, named, in the order the walk grows them.
TEST(SigmetRawSweeps, ABudgetTooSmallForTheWalkRefusesItAtTheListThatPassesIt) {
    IrisFile file;
    full_sweep(file, 1);
    std::uint64_t walk_cells = 0;
    {
        GridBudget budget(RADAR_GRID_BOUND, 0);
        ASSERT_TRUE(parse_sigmet_file(file.bytes(), budget));
        walk_cells = budget.charged_cells();
    }
    const std::string prefix = "Data conversion error: ";
    std::vector<std::string> refused_at;
    for (std::uint64_t cells = 0; cells <= walk_cells; ++cells) {
        GridBudget budget(GridBound{cells, 0, cells}, 0);
        auto parsed = parse_sigmet_file(file.bytes(), budget);
        if (cells == walk_cells) {
            ASSERT_TRUE(parsed) << parsed.error().display();
            continue;
        }
        ASSERT_FALSE(parsed) << cells;
        const std::string text = parsed.error().display();
        ASSERT_TRUE(text.starts_with(prefix) && text.find(" would take this read past its bound") != std::string::npos)
            << text;
        const std::string list = text.substr(prefix.size(), text.find(" (") - prefix.size());
        if (refused_at.empty() || refused_at.back() != list) refused_at.push_back(list);
    }
    EXPECT_EQ(refused_at, (std::vector<std::string>{"sweep openings", "sweep walks", "walked sweeps", "data types",
                                                    "literal runs", "ray slots", "coded rays"}));
}

// A sweep of empty slots keeps no slot, ray or literal run, however many
// its header declares: only that its type delivered.
TEST(SigmetRawSweeps, ASweepOfEmptySlotsKeepsNoSlot) {
    IrisFile empty;
    empty.begin_sweep(1, {{.rays_per_360 = 32767}}).words(std::vector<std::uint16_t>(20000, 1));
    const auto parsed_walk = parsed_ok(empty);
    const RawSweep& sweep = parsed_walk.file->sweeps.at(0);
    EXPECT_EQ(sweep.slot_count, 32767u);
    EXPECT_EQ(sweep.rays.capacity() + sweep.data_types.at(0).rays.capacity() + sweep.literal_runs.capacity(), 0u);
    EXPECT_TRUE(sweep.data_types.at(0).delivered);
}

// The budget refuses the walk of whichever sweep passes it first, which
// hangs on the order the workers walk them in: the refusal named is the one
// a single worker meets. The 100 sweeps (4.5 MB: walked on the workers)
// each keep room of their own size, the first ones the most.
TEST(SigmetRawSweeps, AWalkTheBudgetRefusesFailsAsOnOneWorker) {
    constexpr std::int16_t SWEEPS = 100;
    IrisFile file;
    file.put<std::int16_t>(TASK + 938, SWEEPS);
    for (std::int16_t k = 1; k <= SWEEPS; ++k) {
        const auto rays = static_cast<std::int16_t>(40 * (SWEEPS + 1 - k));
        file.begin_sweep(k, {{.rays_per_360 = rays}});
        for (int r = 0; r < rays; ++r) file.ray(0, 0, 0, 0, {LOW, HIGH});
    }
    file.pad_to_record();
    constexpr std::uint64_t CELLS = 1500000;
    const auto refusal = [&] {
        GridBudget budget(GridBound{CELLS, 0, CELLS}, 0);
        auto parsed = parse_sigmet_file(file.bytes(), budget);
        return parsed ? std::string("walked") : parsed.error().display();
    };
    std::string one_worker;
    {
        const pool::OneWorkerScope one;
        one_worker = refusal();
    }
    EXPECT_TRUE(one_worker.starts_with("Data conversion error: ")) << one_worker;
    for (int run = 0; run < 20; ++run) ASSERT_EQ(refusal(), one_worker) << run;
}

// An RHI task of 3600 rays per 360 degrees whose two sweeps write 5 and 4
// rays of 1000 16-bit bins: each sweep fills two records (the second with
// sweep number 0) and pads the rest of its last one.
IrisFile short_rhi_sweeps(std::uint16_t first_written, std::uint16_t second_written) {
    IrisFile file;
    file.set_data_types({9}).put<std::uint16_t>(TASK + 782, 1000).put<std::uint16_t>(TASK + 932, 2);
    const std::vector<std::uint16_t> bins(1000, 32868);  // 1 dBZ
    const std::pair<std::uint16_t, std::size_t> sweeps[] = {{first_written, 5}, {second_written, 4}};
    for (std::int16_t k = 0; k < 2; ++k) {
        const auto& [written, rays] = sweeps[k];
        file.begin_sweep(static_cast<std::int16_t>(k + 1),
                         {{.data_type = 9, .bits_per_bin = 16, .rays_per_360 = 3600, .rays_written = written}});
        for (std::size_t r = 0; r < rays; ++r)
            file.ray(0x4000, static_cast<std::uint16_t>(0x0100 * (r + 1)), 0x4000, static_cast<std::uint16_t>(r), bins);
    }
    file.pad_to_record();
    return file;
}

TEST(SigmetRawSweeps, SweepRaysEndWithTheRaysWrittenOrAtTheNextSweepsRecord) {
    IrisFile counted = short_rhi_sweeps(5, 4);
    ASSERT_EQ(counted.bytes().size(), 5 * RECORD);
    const auto parsed_walk = parsed_ok(counted);
    const SigmetFile& parsed = *parsed_walk.file;
    ASSERT_EQ(parsed.sweeps.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        const auto& rays = parsed.sweeps[k].rays;
        ASSERT_EQ(parsed.sweeps[k].slot_count, 5 - k);
        ASSERT_EQ(rays.size(), 5 - k);
        for (std::size_t r = 0; r < rays.size(); ++r) {
            EXPECT_EQ(rays[r].elevation_deg, static_cast<float>(0x0100 * (r + 1) * 360.0 / 65536.0));
            EXPECT_EQ(rays[r].azimuth_deg, 90.0f);
            EXPECT_EQ(values_of(parsed, k, r, 9, 1000), std::vector<float>(1000, 1.0f));
        }
    }

    // Without a count written the first sweep's rays stop at the second
    // sweep's record, its padding dropped, and the second sweep still reads.
    IrisFile uncounted_file = short_rhi_sweeps(0, 4);
    const auto uncounted_walk = parsed_ok(uncounted_file);
    const SigmetFile& uncounted = *uncounted_walk.file;
    ASSERT_EQ(uncounted.sweeps.size(), 2u);
    const RawSweep& first = uncounted.sweeps[0];
    ASSERT_EQ(first.slot_count, 3600u);
    EXPECT_EQ(first.rays.size(), 5u);
    std::size_t delivering = 0;
    for (std::size_t r = 0; r < first.slot_count; ++r) delivering += types_delivered(uncounted, 0, r);
    EXPECT_EQ(delivering, 5u);
    EXPECT_FALSE(std::isnan(first.ray_at(4).elevation_deg));
    EXPECT_TRUE(std::isnan(first.ray_at(5).elevation_deg));
    EXPECT_EQ(uncounted.sweeps[1].slot_count, 4u);
    EXPECT_EQ(values_of(uncounted, 1, 3, 9, 1000), std::vector<float>(1000, 1.0f));
}

// A ray position empty in every data type is not a ray written: where the
// count is given it takes no slot, so the last ray written still has one.
TEST(SigmetRawSweeps, EmptyPositionTakesNoSlotWhereTheRaysWrittenAreCounted) {
    struct Case {
        std::uint16_t written;
        std::vector<float> times;  // one per slot
    };
    for (const Case& c : {Case{3, {1, 2, 3}}, Case{0, {1, 0, 2, 3}}}) {
        IrisFile file;
        file.set_data_types({2, 9});
        file.begin_sweep(1, {{.data_type = 2, .rays_written = c.written},
                             {.data_type = 9, .bits_per_bin = 16}});
        // Position 1 is empty in both types; the others carry time offsets 1, 2, 3.
        for (std::uint16_t r : {1, 0, 2, 3}) {
            if (r == 0) {
                file.words({1, 1});
                continue;
            }
            const auto azimuth = static_cast<std::uint16_t>(0x1000 * r);
            file.ray(azimuth, 0, azimuth, r, {LOW, HIGH}).ray(0, 0, 0, 0, {32868, 32868, 32868, 32868});
        }
        const auto parsed_walk = parsed_ok(file);
        const SigmetFile& parsed = *parsed_walk.file;
        const RawSweep& sweep = parsed.sweeps.at(0);
        std::vector<float> times;
        std::size_t without_azimuth = 0;
        for (std::size_t slot = 0; slot < sweep.slot_count; ++slot) {
            times.push_back(sweep.ray_at(slot).time_offset_s);
            without_azimuth += std::isnan(sweep.ray_at(slot).azimuth_deg);
        }
        EXPECT_EQ(times, c.times) << c.written;
        EXPECT_EQ(without_azimuth, c.written ? 0u : 1u);
    }
}

// A sweep counting 3 rays written of 4 positions whose third ray ends on the
// record boundary, so that what follows it lies in a continuation record.
TEST(SigmetRawSweeps, CountedSweepIsFollowedByTheNextSweepPastItsTrailingRecords) {
    struct Case {
        std::vector<std::uint16_t> tail;  // after the third ray
        std::int16_t continuation;        // sweep number of the record holding the tail
        std::int16_t second;              // first record of the second sweep
    };
    for (const Case& c : {Case{{1}, 1, 2}, Case{{1}, 0, 2}, Case{{0}, 1, 2}, Case{{}, 0, 0}}) {
        IrisFile file;
        file.begin_sweep(1, {{.rays_written = 3}}).ray(0x1000, 0, 0x1000, 1, {LOW, HIGH}).ray(0x2000, 0, 0x2000, 2, {LOW, HIGH});
        file.words(std::vector<std::uint16_t>((2 * RECORD - (RECORD + 88 + 3 * 20)) / 2, 0));
        file.ray(0x3000, 0, 0x3000, 3, {LOW, HIGH});
        ASSERT_EQ(file.bytes().size(), 2 * RECORD);
        file.words(c.tail);
        if (!c.tail.empty()) file.put<std::int16_t>(2 * RECORD + 2, c.continuation);
        file.begin_sweep(c.second, {{.fixed_angle = 0x4000}});
        for (std::uint16_t r = 0; r < 4; ++r) file.ray(0, 0, 0, r, {HIGH, LOW});

        const auto parsed_walk = parsed_ok(file);
        const SigmetFile& parsed = *parsed_walk.file;
        ASSERT_EQ(parsed.sweeps.size(), 2u) << c.tail.size() << " " << c.continuation;
        const auto& first = parsed.sweeps[0].rays;
        ASSERT_EQ(parsed.sweeps[0].slot_count, 3u);
        ASSERT_EQ(first.size(), 3u);
        for (std::size_t r = 0; r < 3; ++r) {
            EXPECT_EQ(first[r].time_offset_s, static_cast<float>(r + 1));
            EXPECT_EQ(*values_of(parsed, 0, r, 2), (std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f}));
        }
        EXPECT_EQ(parsed.sweeps[1].fixed_angle_deg, 90.0f);
        ASSERT_EQ(parsed.sweeps[1].slot_count, 4u);
        EXPECT_EQ(parsed.sweeps[1].rays[3].time_offset_s, 3.0f);
        EXPECT_EQ(*values_of(parsed, 1, 3, 2), (std::vector<float>{2.0f, 3.0f, 0.0f, 1.0f}));
    }
}

// An empty ray fills no cell, as an absent one: only its type's
// `delivered` tells of it, so that the type still has a moment.
TEST(SigmetRawSweeps, EmptyRayIsKeptOnlyAsDeliveredAndGivesNoGeometry) {
    IrisFile file;
    file.begin_sweep(1, {{}}).words({1}).ray(0x2000, 0x0100, 0x2200, 3, {LOW, HIGH});
    const auto parsed_walk = parsed_ok(file);
    const SigmetFile& parsed = *parsed_walk.file;
    const auto& rays = parsed.sweeps.at(0).rays;
    EXPECT_TRUE(parsed.sweeps.at(0).rays_of(2)->delivered);
    EXPECT_EQ(content_of(parsed, 0, 0, 2), RayContent::Absent);
    EXPECT_TRUE(std::isnan(rays[0].azimuth_deg));
    EXPECT_EQ(rays[1].azimuth_deg, 46.40625f);
    EXPECT_EQ(rays[1].elevation_deg, 1.40625f);
    EXPECT_EQ(rays[1].time_offset_s, 3.0f);
}

// Azimuth and elevation are the centre of the start and end words, across 0;
// elevations above 180 degrees lie below the horizon.
TEST(SigmetRawSweeps, RayAnglesAreTheCentreOfStartAndEnd) {
    struct Case {
        std::uint16_t start, end;
        float azimuth, elevation;
    };
    for (const Case& c : {Case{0xFF00, 0x0100, 0.0f, 0.0f}, Case{0x2000, 0x2200, 46.40625f, 46.40625f},
                          Case{0x0100, 0xFF00, 0.0f, 0.0f}, Case{0xFE00, 0x0000, 358.59375f, -1.40625f},
                          Case{0xFFF0, 0xFFE0, 359.8681640625f, -0.1318359375f}, Case{0x7900, 0x7A00, 170.859375f, 170.859375f},
                          Case{0x8000, 0x8000, 180.0f, 180.0f}, Case{0x8002, 0x8002, 180.010986328125f, -179.989013671875f}}) {
        IrisFile file;
        // One ray of two 8-bit words: start azimuth and elevation, end azimuth and elevation, bins, time.
        file.begin_sweep(1, {{}}).words({0x8008, c.start, c.start, c.end, c.end, 4, 0, LOW, HIGH, 1});
        const auto parsed_walk = parsed_ok(file);
        const SigmetFile& parsed = *parsed_walk.file;
        const RawRay& ray = parsed.sweeps.at(0).rays[0];
        EXPECT_EQ(ray.azimuth_deg, c.azimuth) << c.start << " " << c.end;
        EXPECT_EQ(ray.elevation_deg, c.elevation) << c.start << " " << c.end;
    }
}

TEST(SigmetRawSweeps, EightBitBinsPackTwoPerWordLowByteFirst) {
    IrisFile file;
    file.put<std::uint16_t>(TASK + 782, 5).begin_sweep(1, {{}}).ray(0, 0, 0, 0, {LOW, HIGH, 0xFF48});
    // A literal run that stops short: the bins after it hold raw 0, no data.
    file.ray(0, 0, 0, 0, {LOW});
    const auto parsed_walk = parsed_ok(file);
    const SigmetFile& parsed = *parsed_walk.file;
    EXPECT_EQ(*values_of(parsed, 0, 0, 2, 5), (std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f, 4.0f}));
    const std::vector<float> short_ray = *values_of(parsed, 0, 1, 2, 5);
    EXPECT_EQ(short_ray[0], 0.0f);
    EXPECT_EQ(short_ray[1], 1.0f);
    EXPECT_TRUE(std::all_of(short_ray.begin() + 2, short_ray.end(), [](float v) { return std::isnan(v); }));
}

TEST(SigmetRawSweeps, RecordBoundaryAnywhereInARayLeavesItsBinsInPlace) {
    // Two literal runs with a zero run between them, 16-bit bins: 1, 2, no data twice, 3, 4 dBZ.
    const std::vector<std::uint16_t> ray = {0x8008, 0, 0, 0, 0, 6, 0, 32868, 32968, 2, 0x8002, 33068, 33168, 1};
    const float none = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> expected = {1.0f, 2.0f, none, none, 3.0f, 4.0f};
    for (std::size_t before = 0; before <= ray.size(); ++before) {
        IrisFile file;
        file.set_data_types({9}).put<std::uint16_t>(TASK + 782, 6);
        file.begin_sweep(1, {{.data_type = 9, .bits_per_bin = 16}});
        // Runs of zero length change nothing; they leave `before` words of the ray in the first record.
        file.words(std::vector<std::uint16_t>((RECORD - 88) / 2 - before, 0)).words(ray);
        const std::vector<float> values = values_of(*parsed_ok(file).file, 0, 0, 9, 6).value_or(std::vector<float>{});
        ASSERT_EQ(values.size(), expected.size()) << before;
        for (std::size_t bin = 0; bin < expected.size(); ++bin) {
            if (std::isnan(expected[bin]))
                EXPECT_TRUE(std::isnan(values[bin])) << before << " " << bin;
            else
                EXPECT_EQ(values[bin], expected[bin]) << before << " " << bin;
        }
    }
}

TEST(SigmetRawSweeps, ZeroRunMayOvershootTheRayBufferBy64Words) {
    IrisFile accepted;
    accepted.begin_sweep(1, {{}}).words({20, 1});
    const auto parsed_walk = parsed_ok(accepted);
    const SigmetFile& parsed = *parsed_walk.file;
    EXPECT_TRUE(std::ranges::all_of(*values_of(parsed, 0, 0, 2), [](float v) { return std::isnan(v); }));
    EXPECT_EQ(content_of(parsed, 0, 0, 2), RayContent::Coded);  // a run of zeros is a ray, not an empty one

    IrisFile refused;
    refused.begin_sweep(1, {{}}).words({80, 1});
    const auto result_walk = parse_under_budget(refused.bytes());
    const Result<SigmetFile>& result = result_walk.file;
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, ErrorKind::MalformedRecord);
    EXPECT_EQ(result.error().number, RECORD + 88 + 2);
    EXPECT_EQ(result.error().text, "RLE decode wrote 70 past end of 10-word ray buffer");
}

TEST(SigmetRawSweeps, NarrowTypesReadNoWordsAndUnknownTypesAreConsumed) {
    IrisFile narrow;
    narrow.set_data_types({2, 9}).begin_sweep(1, {{.data_type = 2, .bits_per_bin = 4}, {.data_type = 9, .bits_per_bin = 16}});
    narrow.ray(0x2000, 0, 0x2000, 0, {32768, 32868, 1, 65535});
    const auto narrow_parsed_walk = parsed_ok(narrow);
    const SigmetFile& narrow_parsed = *narrow_parsed_walk.file;
    const RawRay& ray = narrow_parsed.sweeps.at(0).rays[0];
    EXPECT_FALSE(values_of(narrow_parsed, 0, 0, 2));
    EXPECT_EQ(*values_of(narrow_parsed, 0, 0, 9), (std::vector<float>{0.0f, 1.0f, -327.67f, 327.67f}));
    EXPECT_TRUE(std::isnan(ray.azimuth_deg));  // only the first header's ray sets the geometry

    IrisFile unknown;
    unknown.set_data_types({2, 56}).begin_sweep(1, {{.data_type = 56, .bits_per_bin = 16}, {.data_type = 2}});
    unknown.ray(0x2000, 0, 0x2000, 0, {9, 9, 9, 9}).ray(0, 0, 0, 0, {LOW, HIGH});
    const auto unknown_parsed_walk = parsed_ok(unknown);
    const SigmetFile& unknown_parsed = *unknown_parsed_walk.file;
    const RawRay& first = unknown_parsed.sweeps.at(0).rays[0];
    EXPECT_EQ(types_delivered(unknown_parsed, 0, 0), 1u);
    EXPECT_EQ(*values_of(unknown_parsed, 0, 0, 2), (std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(first.azimuth_deg, 45.0f);
}

}  // namespace
}  // namespace vorlan::sigmet
