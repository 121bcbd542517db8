// Volume assembly: sweep split and completeness, pattern synthesis, merging
// records, and decode_archive's framing choices and failures.
#include "backends/nexrad/decode/volume.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "backends/nexrad/decode/sweep_split.hpp"
#include "backends/nexrad/decode/vcp_synthesis.hpp"
#include "byte_builder.hpp"

namespace vorlan::nexrad {
namespace {

using testing::Bytes;

Radial radial(std::uint8_t status, std::uint8_t elevation_number = 1, std::uint8_t spacing = 1,
              float elevation = 0.5f) {
    // Value-initialised, so fields not set below, such as the azimuth, start at zero.
    Radial r{};
    r.radial_status = status;
    r.elevation_number = elevation_number;
    r.azimuth_spacing = spacing;
    r.elevation = elevation;
    return r;
}

// Lists of radials as the records' lists hold them, charged to `budget`.
ChargedVector<ChargedVector<Radial>> parts_of(std::vector<std::vector<Radial>> lists, GridBudget& budget) {
    // The outer list and every inner list are charged to the same budget, as the record decoder
    // charges its lists.
    auto parts = charged_vector<ChargedVector<Radial>>(budget, "lists");
    for (auto& list : lists) {
        parts.push_back(charged_vector<Radial>(budget, "radials"));
        parts.back().assign(list.begin(), list.end());
    }
    return parts;
}

std::vector<DecodedSweep> split(ChargedVector<ChargedVector<Radial>>& parts, GridBudget& budget) {
    // split_sweeps moves the radials out of `parts`, so the lists are empty afterwards.
    return split_sweeps(parts, plan_sweeps(parts, budget));
}

VcpMessage synthesised(std::vector<Radial> radials) {
    GridBudget budget(RADAR_GRID_BOUND, 0);
    return synthesise_vcp(parts_of({std::move(radials)}, budget), budget);
}

// Reduces a sweep to its count, completeness flag and number; the defaulted == lets whole vectors
// of them be compared.
struct SweepShape {
    std::size_t radials;
    bool complete;
    std::uint8_t elevation_number;
    friend bool operator==(const SweepShape&, const SweepShape&) = default;
};

std::vector<SweepShape> shapes(std::vector<Radial> radials) {
    GridBudget budget(RADAR_GRID_BOUND, 0);
    auto parts = parts_of({std::move(radials)}, budget);
    std::vector<SweepShape> out;
    for (const DecodedSweep& s : split(parts, budget))
        out.push_back({s.radials.size(), s.is_complete, s.elevation_number});
    return out;
}

// The default spacing 0 asks for no radial count, so completeness depends only on status codes.
std::vector<Radial> statuses(std::initializer_list<std::uint8_t> codes, std::uint8_t spacing = 0) {
    std::vector<Radial> out;
    for (std::uint8_t code : codes) out.push_back(radial(code, 1, spacing));
    return out;
}

std::vector<Radial> full_sweep(std::size_t count, std::uint8_t spacing, bool closed = true, std::uint8_t number = 1) {
    std::vector<Radial> out;
    for (std::size_t i = 0; i < count; ++i) {
        // Statuses run 0 first, 2 last when `closed`, and 1 between; for example, count 3 gives 0,
        // 1, 2.
        const std::uint8_t status = i == 0 ? 0 : (closed && i + 1 == count ? 2 : 1);
        out.push_back(radial(status, number, spacing));
    }
    return out;
}

std::ostream& operator<<(std::ostream& os, const SweepShape& s) {
    // The number is cast to int so gtest prints the uint8_t as a number.
    return os << "{" << s.radials << ", " << s.complete << ", " << int(s.elevation_number) << "}";
}

TEST(SplitSweeps, SweepsRunAcrossRecords) {
    GridBudget budget(RADAR_GRID_BOUND, 0);
    // Sweep one runs 3, 1 from record 0 and 1, 2 from record 2; sweep two runs 0 from record 2 and
    // 1, 2 from record 3; the empty records add nothing.
    auto records = parts_of({statuses({3, 1}), {}, statuses({1, 2, 0}), statuses({1, 2}), {}}, budget);
    // This is the second radial of record 2, which becomes the fourth radial of the first sweep.
    records[2][1].azimuth = 42.0f;
    const std::vector<DecodedSweep> sweeps = split(records, budget);
    ASSERT_EQ(sweeps.size(), 2u);
    EXPECT_EQ(sweeps[0].radials.size(), 4u);
    EXPECT_EQ(sweeps[0].radials[3].azimuth, 42.0f);
    EXPECT_EQ(sweeps[1].radials.size(), 3u);
    EXPECT_TRUE(sweeps[0].is_complete && sweeps[1].is_complete);
    for (const auto& record : records) EXPECT_TRUE(record.empty());
}

TEST(SplitSweeps, StatusesOpenAndClose) {
    // Both status 3 and status 0 open a sweep, and status 2 closes it.
    EXPECT_EQ(shapes(statuses({3, 1, 1, 2, 0, 1, 2})), (std::vector<SweepShape>{{4, true, 1}, {3, true, 1}}));
    // A status-1 radial after an end opens a sweep that is never started.
    EXPECT_EQ(shapes(statuses({0, 2, 1, 1, 2})), (std::vector<SweepShape>{{2, true, 1}, {3, false, 1}}));
    // An unknown status acts as 1; an opening radial never closes its sweep.
    EXPECT_EQ(shapes(statuses({0, 9, 2})), (std::vector<SweepShape>{{3, true, 1}}));
    EXPECT_EQ(shapes(statuses({9, 1, 2})), (std::vector<SweepShape>{{3, false, 1}}));
    EXPECT_EQ(shapes(statuses({2, 1})), (std::vector<SweepShape>{{2, false, 1}}));
    EXPECT_TRUE(shapes({}).empty());
}

TEST(SplitSweeps, ElevationNumberChangeClosesTheOpenSweep) {
    std::vector<Radial> radials = {radial(0, 1, 0), radial(1, 1, 0), radial(1, 2, 0), radial(2, 2, 0)};
    // The change from number 1 to 2 closes the first sweep as complete without a status 2; the
    // second sweep never had an opening radial, so it stays incomplete.
    EXPECT_EQ(shapes(std::move(radials)), (std::vector<SweepShape>{{2, true, 1}, {2, false, 2}}));
}

TEST(SplitSweeps, CompletenessNeedsEnoughRadialsForTheSpacing) {
    struct Case {
        std::size_t count;
        std::uint8_t spacing;
        bool closed;
        bool complete;
    } cases[] = {
        {719, 1, true, false}, {720, 1, true, true}, {359, 2, true, false},
        {360, 2, true, true},  {5, 0, true, true},   {720, 1, false, false},
    };
    for (const Case& c : cases) {
        const auto got = shapes(full_sweep(c.count, c.spacing, c.closed));
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], (SweepShape{c.count, c.complete, 1})) << c.count << " at spacing " << int(c.spacing);
    }
    // The first radial carrying a spacing code decides.
    std::vector<Radial> mixed = full_sweep(360, 2);
    mixed[0].azimuth_spacing = 0;
    // Spacing 0 carries no code, so the second radial's spacing of 1 decides and demands 720
    // radials where only 360 exist.
    mixed[1].azimuth_spacing = 1;
    EXPECT_FALSE(shapes(std::move(mixed))[0].complete);
}

TEST(SynthesiseVcp, UpperMedianPerElevationNumberAscending) {
    // Number 1 has angles 0.4, 0.45, 0.5, 0.6 and an upper median of 0.5, giving code 91; number 2
    // has −1.0, 1.5, giving 1.5 and code 273; number 3 has 3.0, giving 546.
    std::vector<Radial> radials = {radial(1, 3, 1, 3.0f), radial(1, 1, 1, 0.5f), radial(1, 1, 1, 0.4f),
                                   radial(1, 2, 1, 1.5f), radial(1, 1, 1, 0.6f), radial(1, 1, 1, 0.45f),
                                   radial(1, 2, 1, -1.0f)};
    const VcpMessage vcp = synthesised(std::move(radials));
    // The cuts come out ordered by elevation number, even though number 3 appears first.
    ASSERT_EQ(vcp.cuts.size(), 3u);
    EXPECT_EQ(vcp.number_of_elevation_cuts, 3);
    EXPECT_EQ(vcp.cuts[0].elevation_angle, 91);
    EXPECT_EQ(vcp.cuts[1].elevation_angle, 273);  // 1.5 degrees
    EXPECT_EQ(vcp.cuts[2].elevation_angle, 546);
    EXPECT_EQ(vcp.velocity_resolution, 2);
    EXPECT_EQ(vcp.pattern_number, 0);
    EXPECT_EQ(vcp.message_size, 0);
}

TEST(SynthesiseVcp, TotalOrderAndClamping) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> angles;
        std::uint16_t code;
    } cases[] = {
        {{nan, 1.0f}, 0},              // positive NaN sorts last: the upper median of two
        {{-nan, 1.0f, 2.0f}, 182},     // negative NaN sorts first
        {{-0.3f}, 0},                  // negative clamps to 0
        {{400.0f}, 65535},             // past the largest code
        {{0.0f, -0.0f}, 0},
    };
    for (const Case& c : cases) {
        std::vector<Radial> radials;
        for (float a : c.angles) radials.push_back(radial(1, 1, 1, a));
        EXPECT_EQ(synthesised(std::move(radials)).cuts.at(0).elevation_angle, c.code);
    }
}

// Builds a one-moment radial with a chosen status and an azimuth number that marks where it came
// from.
Bytes radial_frame(std::uint8_t status, std::uint16_t azimuth_number) {
    testing::Msg31Header header;
    header.radial_status = status;
    header.azimuth_number = azimuth_number;
    return testing::msg31_frame(testing::msg31_body(header, {testing::moment_block({"REF"})}));
}

Bytes pattern_frame(std::uint16_t number) {
    Bytes vcp;
    vcp.u16(100).u16(2).u16(number).u16(1).zeros(14).zeros(46);
    return testing::fixed_frame({5}, vcp);
}

TEST(DecodeArchive, RecordsMergeInOrderAndTheFirstPatternWins) {
    Bytes first = pattern_frame(212);
    first.append(radial_frame(3, 1)).append(radial_frame(1, 2));
    Bytes second = pattern_frame(35);
    second.append(radial_frame(2, 3));
    Bytes buffer = testing::ar2v_header();
    // The first record carries pattern 212 and statuses 3, 1; the second carries pattern 35 and
    // status 2; together they form one closed sweep of three radials.
    buffer.append(testing::ldm_record(testing::bzip2(first))).append(testing::ldm_record(testing::bzip2(second), true));
    auto volume = decode_archive(buffer);
    ASSERT_TRUE(volume) << volume.error().display();
    EXPECT_EQ(volume->vcp.pattern_number, 212);
    ASSERT_EQ(volume->sweeps.size(), 1u);
    const auto& radials = volume->sweeps[0].radials;
    ASSERT_EQ(radials.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(radials[i].azimuth_number, i + 1);
}

TEST(DecodeArchive, UncompressedStreamAfterAZeroWord) {
    // The zero word is the start of the first frame's transport header.
    Bytes buffer = testing::ar2v_header();
    // The pattern frame follows the header directly, with no LDM control word.
    buffer.append(pattern_frame(21));
    auto volume = decode_archive(buffer);
    ASSERT_TRUE(volume) << volume.error().display();
    EXPECT_EQ(volume->vcp.pattern_number, 21);
    EXPECT_TRUE(volume->sweeps.empty());
}

TEST(DecodeArchive, FailuresReadAsDecodeErrors) {
    Bytes header_only = testing::ar2v_header();
    // Four zero bytes after the header yield no frames, so the failure is the missing pattern.
    header_only.zeros(4);
    Bytes gzip;
    // 3 + 30 = 33 bytes, the count the error reports as available.
    gzip.u8(0x1f).u8(0x8b).u8(8).zeros(30);
    Bytes truncated = testing::ar2v_header();
    truncated.append(testing::ldm_record(testing::bzip2(pattern_frame(21))));
    // Drops the last 10 bytes; the error reports offset 24, the full record size as needed and
    // that size minus 10 as available.
    truncated = Bytes().append(std::span(truncated.bytes()).first(truncated.size() - 10));
    Bytes empty_record;
    // Without a volume header, the leading zero word fails as a record at offset 0, with the same
    // "not finished" error as an empty record.
    empty_record.i32(0).append(testing::ldm_record(testing::bzip2(pattern_frame(21))));
    struct Case {
        const Bytes* buffer;
        std::string text;
    } cases[] = {
        {&header_only, "Decode error: MSG_5 (Volume Coverage Pattern) missing from file"},
        {&gzip, "Decode error: unexpected EOF at offset 0: needed 529205252 bytes, 33 available"},
        {&truncated, "Decode error: unexpected EOF at offset 24: needed " + std::to_string(truncated.size() + 10 - 24) +
                         " bytes, " + std::to_string(truncated.size() - 24) + " available"},
        {&empty_record,
         "Decode error: bzip2 decompression failed at record offset 0: decompression not finished but EOF reached"},
    };
    for (const Case& c : cases) {
        auto volume = decode_archive(*c.buffer);
        ASSERT_FALSE(volume) << c.text;
        EXPECT_EQ(volume.error().kind, ErrorKind::Decode);
        EXPECT_EQ(volume.error().display(), c.text);
    }
}

}  // namespace
}  // namespace vorlan::nexrad
