// Crafted Level II inputs that scale one count at a time, each read, scanned,
// read as a chunk list and read one sweep at a time at two sizes: what a call
// keeps beyond its charge must not grow with the count.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "backends/nexrad/backend.hpp"
#include "backends/nexrad/decode/tests/byte_builder.hpp"
#include "backends/nexrad/level2.hpp"
#include "testing/heap_meter_gtest.hpp"

namespace vorlan::nexrad {
namespace {

using testing::Bytes;
using vorlan::testing::CallMemory;
using vorlan::testing::expect_charge_follows_count;
using vorlan::testing::measure_call;

// Shape.moments picks its names from the front of this list, so it must not exceed these seven
// entries; the "moments" family below goes up to exactly 7.
constexpr const char* MOMENT_NAMES[] = {"REF", "VEL", "SW ", "ZDR", "PHI", "RHO", "CFP"};

// A volume of MSG_31 radials, each sweep opened by a start status on its
// first radial, in LDM records of `radials_per_record` radials.
struct Shape {
    std::size_t sweeps = 1;
    std::size_t radials = 360;  // a sweep
    std::uint16_t gates = 100;
    std::size_t moments = 2;
    std::size_t radials_per_record = 120;
    std::size_t padding = 0;  // zero bytes after each bzip2 stream
};

Bytes record_of(const Bytes& stream, std::size_t padding = 0) {
    Bytes payload;
    payload.append(testing::bzip2(stream)).zeros(padding);
    return testing::ldm_record(payload);
}

Bytes records_of(const std::vector<Bytes>& streams, std::size_t padding) {
    Bytes volume = testing::ar2v_header();
    for (const Bytes& stream : streams) volume.append(record_of(stream, padding));
    return volume;
}

Bytes volume_of(const Shape& shape) {
    std::vector<Bytes> blocks;
    for (std::size_t m = 0; m < shape.moments; ++m) blocks.push_back(testing::moment_block({MOMENT_NAMES[m], shape.gates}));
    std::vector<Bytes> streams(1);
    for (std::size_t s = 0; s < shape.sweeps; ++s) {
        for (std::size_t k = 0; k < shape.radials; ++k) {
            // A new stream, and so a new LDM record, starts whenever the radial's index across the
            // whole volume is a multiple of radials_per_record, except for the very first radial,
            // whose stream is still empty. With 360 radials and 120 per record, indices 0, 120 and
            // 240 open three records a sweep; with one-radial sweeps and 127 per record, one
            // record holds 127 sweeps.
            if (streams.back().size() != 0 && (s * shape.radials + k) % shape.radials_per_record == 0)
                streams.emplace_back();
            testing::Msg31Header header;
            // Status 0 on the first radial of each sweep is what opens a new sweep; every later
            // radial carries 1.
            header.radial_status = k == 0 ? 0 : 1;
            // Evenly spaced over the circle: 360 radials give 1 degree steps, 7200 give 0.05
            // degree steps.
            header.azimuth = static_cast<float>(k) * 360.0f / static_cast<float>(shape.radials);
            // Wraps modulo 720 and adds 1, so the number stays within 1..720 even in the
            // 7200-radial family.
            header.azimuth_number = static_cast<std::uint16_t>(k % 720 + 1);
            streams.back().append(testing::msg31_frame(testing::msg31_body(header, blocks)));
        }
    }
    return records_of(streams, shape.padding);
}

// `count` records, each inflating to 1 MiB of copies of `frame`.
Bytes copies_of(const Bytes& frame, std::size_t count) {
    Bytes stream;
    // The copy count is 1 MiB divided by the frame size, rounded down: a 2432-byte frame gives 431
    // copies, 1 048 192 bytes, just under 1 MiB.
    for (std::size_t i = 0; i < (std::size_t{1} << 20) / frame.size(); ++i) stream.append(frame);
    // Compressed once and appended `count` times, so the input grows by one compressed record per
    // count while each record still inflates to about 1 MiB.
    const Bytes record = record_of(stream);
    Bytes volume = testing::ar2v_header();
    for (std::size_t i = 0; i < count; ++i) volume.append(record);
    return volume;
}

// A 100-byte MSG_31 frame whose data header points at no block.
Bytes tiny_radial() {
    Bytes frame = testing::frame_header({31, 44});
    return frame.pad_to(100);
}

// `count` empty records between two radial records.
Bytes empty_records(std::size_t count) {
    Bytes nothing;  // bzip2 of no bytes
    nothing.text("BZh9").u8(0x17).text("rE8P").u8(0x90).zeros(4);
    const Bytes radials = volume_of({.radials = 240});
    // The first record ends 4 + 24 + length bytes in: the 24-byte volume header, then the record's
    // 4-byte big-endian control word at bytes 24..27, read here as the payload length. With 240
    // radials at 120 per record there are exactly two records, so the empty ones land between
    // them.
    const std::size_t first = 4 + 24 + (std::size_t{std::to_integer<unsigned>(radials.bytes()[24])} << 24 |
                                       std::to_integer<unsigned>(radials.bytes()[25]) << 16 |
                                       std::to_integer<unsigned>(radials.bytes()[26]) << 8 |
                                       std::to_integer<unsigned>(radials.bytes()[27]));
    Bytes volume;
    volume.append(std::span(radials.bytes()).first(first));
    for (std::size_t i = 0; i < count; ++i) volume.append(testing::ldm_record(nothing));
    return volume.append(std::span(radials.bytes()).subspan(first));
}

// The volume cut into `count` chunks of about equal size, the first with the
// volume header.
std::vector<std::vector<std::byte>> chunks_of(const Bytes& volume, std::size_t count) {
    std::vector<std::vector<std::byte>> chunks;
    // Ceiling division, so the chunks number at most `count`: 1000 bytes into 3 gives steps of 334
    // and chunks of 334, 334 and 332.
    const std::size_t step = (volume.size() + count - 1) / count;
    for (std::size_t at = 0; at < volume.size(); at += step) {
        const auto end = volume.bytes().begin() + static_cast<std::ptrdiff_t>(std::min(at + step, volume.size()));
        chunks.emplace_back(volume.bytes().begin() + static_cast<std::ptrdiff_t>(at), end);
    }
    return chunks;
}

struct Call {
    const char* name;
    std::function<void(const Bytes&)> run;
};

// Each call discards its result: only the memory a call takes is measured, whether it succeeds or
// is refused.
const Call CALLS[] = {
    {"read_level2_bytes", [](const Bytes& b) { (void)read_level2_bytes(b.bytes(), IncompleteSweepPolicy::Keep); }},
    {"scan_level2_bytes", [](const Bytes& b) { (void)scan_level2_bytes(b); }},
    {"read_level2_chunks", [](const Bytes& b) { (void)read_level2_chunks({b.bytes()}, IncompleteSweepPolicy::Pad); }},
    {"read_sweep", [](const Bytes& b) {
         // read_sweep takes a path, so the bytes are written to a temporary file and removed
         // afterwards.
         const auto path = std::filesystem::path(::testing::TempDir()) / "charge_family_volume";
         std::ofstream(path, std::ios::binary)
             .write(reinterpret_cast<const char*>(b.bytes().data()), static_cast<std::streamsize>(b.size()));
         (void)Level2Backend().read_sweep(path.string(), 0);
         std::filesystem::remove(path);
     }},
};

struct Family {
    const char* count;
    std::function<Bytes(std::size_t)> input;
    std::size_t smaller;
    std::size_t larger;
};

TEST(Level2ChargeFamilies, WhatIsNotChargedDoesNotGrowWithAnyCount) {
    // For each family, `input` builds the smaller and the larger input from the two counts,
    // varying only that count against the defaults of Shape.
    const Family families[] = {
        {"one-radial sweeps", [](std::size_t n) { return volume_of({.sweeps = n, .radials = 1, .gates = 2000, .moments = 1, .radials_per_record = 127}); }, 50, 500},
        {"radials a sweep", [](std::size_t n) { return volume_of({.radials = n}); }, 360, 7200},
        {"gates", [](std::size_t n) { return volume_of({.gates = static_cast<std::uint16_t>(n)}); }, 100, 1800},
        {"moments", [](std::size_t n) { return volume_of({.gates = 500, .moments = n}); }, 1, 7},
        {"records", [](std::size_t n) { return volume_of({.radials = n, .radials_per_record = 1}); }, 100, 2000},
        {"padding after each stream", [](std::size_t n) { return volume_of({.padding = n}); }, 0, 100'000},
        {"empty records", empty_records, 1000, 50'000},
        {"records of empty frames", [](std::size_t n) { return copies_of(Bytes().zeros(2432), n); }, 4, 40},
        {"records of tiny radials", [](std::size_t n) { return copies_of(tiny_radial(), n); }, 2, 8},
    };
    for (const Family& family : families) {
        const Bytes smaller = family.input(family.smaller);
        const Bytes larger = family.input(family.larger);
        for (const Call& call : CALLS) {
            const CallMemory small = measure_call([&] { call.run(smaller); });
            const CallMemory large = measure_call([&] { call.run(larger); });
            // The check compares both measurements: what the call keeps beyond its charge must not
            // grow between the smaller and the larger count.
            expect_charge_follows_count(small, large, std::string(family.count) + ", " + call.name);
        }
    }
}

// Records that keep nothing are charged what they inflate to: 400 records of
// 1 MiB of empty frames pass the 340 MB that 20 KB of input may take.
TEST(Level2ChargeFamilies, RecordsThatKeepNothingAreChargedWhatTheyInflateTo) {
    // 400 records, each inflating to about 1 MiB of zero frames, from a small input.
    const Bytes volume = copies_of(Bytes().zeros(2432), 400);
    auto refused = read_level2_bytes(volume.bytes(), IncompleteSweepPolicy::Keep);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().text.starts_with("decompressed record (")) << refused.error().text;
    auto scanned = scan_level2_bytes(volume);
    ASSERT_FALSE(scanned);
    // Scanning refuses with the same text, so the inflated size is charged on the scan path as
    // well.
    EXPECT_EQ(scanned.error().text, refused.error().text);
}

TEST(Level2ChargeFamilies, ChunksInAList) {
    // 3 sweeps of 720 radials at 120 per record give 18 records.
    const Bytes volume = volume_of({.sweeps = 3, .radials = 720});
    const auto measure = [&](std::size_t count, auto&& call) {
        return measure_call([&] { (void)call(chunks_of(volume, count)); });
    };
    const auto read = [](std::vector<std::vector<std::byte>> chunks) {
        return read_level2_chunks(std::move(chunks), IncompleteSweepPolicy::Keep);
    };
    const auto scan = [](std::vector<std::vector<std::byte>> chunks) { return scan_level2_chunks(std::move(chunks)); };
    // The same volume cut into 2 and into 200 chunks; the per-chunk overhead must stay within the
    // charge.
    expect_charge_follows_count(measure(2, read), measure(200, read), "chunks in a list, read_level2_chunks");
    expect_charge_follows_count(measure(2, scan), measure(200, scan), "chunks in a list, scan_level2_chunks");
}

}  // namespace
}  // namespace vorlan::nexrad
