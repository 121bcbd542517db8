// Encoding reports of crafted records and spans.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "backends/nexrad/demux/encoding.hpp"
#include "stream_builder.hpp"

namespace vorlan::nexrad::demux {
namespace {

using testing::fixed_frame;
using testing::join;
using testing::ldm_record;
using testing::msg31_stream;
using testing::ramp_block;
using testing::TestRadial;

// Fixed elevation, elevation number and julian date; collection_ms is 1000 plus the azimuth
// number, so each radial's time can be traced, e.g. number 2 gives 1002.
TestRadial radial(float azimuth, std::uint16_t number, std::vector<testing::TestBlock> blocks) {
    TestRadial r;
    r.azimuth = azimuth;
    r.azimuth_number = number;
    r.elevation = 0.48f;
    r.elevation_number = 3;
    r.collection_ms = 1000u + number;
    r.julian_date = 20000;
    r.blocks = std::move(blocks);
    return r;
}

// REF appears in radials 1 and 2 with 920 and then 1832 gates, VEL only in radial 1, and radial 3
// has no blocks. So gate_count comes from the first radial and max_gate_count is the largest.
TEST(RecordMomentEncoding, SummarisesEachMomentFromItsFirstRadial) {
    const auto stream = msg31_stream({
        radial(10.0f, 1, {ramp_block(MomentKind::Velocity, 8, 2.0f, 129.0f, 4),
                          ramp_block(MomentKind::Reflectivity, 8, 2.0f, 66.0f, 920)}),
        radial(11.0f, 2, {ramp_block(MomentKind::Reflectivity, 8, 2.0f, 66.0f, 1832)}),
        radial(12.0f, 3, {}),
    });
    // The per-radial lists cover all three radials, including the one with no moment blocks.
    auto report = record_moment_encoding(stream);
    ASSERT_TRUE(report) << report.error().text;
    EXPECT_EQ(report->radial_count, 3u);
    EXPECT_EQ(testing::values_of(report->azimuth), (std::vector<float>{10.0f, 11.0f, 12.0f}));
    EXPECT_EQ(testing::values_of(report->elevation), (std::vector<float>{0.48f, 0.48f, 0.48f}));
    EXPECT_EQ(testing::values_of(report->azimuth_number), (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_EQ(testing::values_of(report->elevation_number), (std::vector<std::uint8_t>{3, 3, 3}));
    EXPECT_EQ(testing::values_of(report->collection_time_ms), (std::vector<std::uint32_t>{1001, 1002, 1003}));
    EXPECT_EQ(testing::values_of(report->modified_julian_date), (std::vector<std::uint16_t>{20000, 20000, 20000}));

    const auto& ref = report->moments[index_of(MomentKind::Reflectivity)];
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->word_size, 8);
    EXPECT_EQ(ref->scale, 2.0f);
    EXPECT_EQ(ref->offset, 66.0f);
    EXPECT_EQ(ref->gate_count, 920);
    EXPECT_EQ(ref->max_gate_count, 1832);
    // The first-gate range and gate interval are not set by this test, so these values are what
    // ramp_block writes into the block header.
    EXPECT_EQ(ref->first_gate_km, 2.125f);
    EXPECT_EQ(ref->gate_interval_km, 0.25f);
    // Two, because radial 3 carries no REF block; radials without the moment are not counted.
    EXPECT_EQ(ref->radials_present, 2u);
    // Uniform because both REF blocks share word size 8, scale 2 and offset 66.
    EXPECT_TRUE(ref->uniform);
    ASSERT_TRUE(report->moments[index_of(MomentKind::Velocity)]);
    EXPECT_EQ(report->moments[index_of(MomentKind::Velocity)]->radials_present, 1u);
    EXPECT_FALSE(report->moments[index_of(MomentKind::SpectrumWidth)]);
}

// Uniformity compares scale and offset as floats. So 0.0 and -0.0 count as equal, unlike the
// decode refusal in record_test, and a NaN scale is never equal to itself even though both radials
// carry the same NaN.
TEST(RecordMomentEncoding, UniformComparesAsNumbers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto uniform_of = [](float first_offset, float second_offset, float scale) {
        const auto stream = msg31_stream({radial(0, 1, {ramp_block(MomentKind::Velocity, 8, scale, first_offset, 2)}),
                                          radial(1, 2, {ramp_block(MomentKind::Velocity, 8, scale, second_offset, 2)})});
        auto report = record_moment_encoding(stream);
        EXPECT_TRUE(report);
        return report->moments[index_of(MomentKind::Velocity)]->uniform;
    };
    EXPECT_TRUE(uniform_of(0.0f, -0.0f, 2.0f));
    EXPECT_FALSE(uniform_of(0.0f, 1.0f, 2.0f));
    EXPECT_FALSE(uniform_of(0.0f, 0.0f, nan));
}

TEST(RecordMomentEncoding, RecordsWithoutMsg31) {
    // Status and pattern frames alone give zero radials and no moment summaries; this is a
    // success, not an error.
    auto empty = record_moment_encoding(join({fixed_frame(2), fixed_frame(5)}));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->radial_count, 0u);
    for (const auto& moment : empty->moments) EXPECT_FALSE(moment);
    // A stream whose only radial message is MSG_1 is refused as Unsupported rather than reported
    // as empty.
    auto legacy = record_moment_encoding(fixed_frame(1));
    ASSERT_FALSE(legacy);
    EXPECT_EQ(legacy.error().kind, ErrorKind::Unsupported);
}

// The first record has two VEL radials at scale 2 with 10 and 12 gates. The third has one VEL
// radial at scale 1 with 8 gates, plus REF. The first-radial fields carry across records, so the
// folded scale is 2 and gate_count is 10.
TEST(SweepMomentEncoding, FoldsRecordsInRecordOrder) {
    const auto first = msg31_stream({radial(1.0f, 1, {ramp_block(MomentKind::Velocity, 8, 2.0f, 129.0f, 10)}),
                                     radial(2.0f, 2, {ramp_block(MomentKind::Velocity, 8, 2.0f, 129.0f, 12)})});
    const auto second = msg31_stream({radial(3.0f, 3, {ramp_block(MomentKind::Velocity, 8, 1.0f, 129.0f, 8),
                                                       ramp_block(MomentKind::Reflectivity, 8, 2.0f, 66.0f, 5)})});
    // The middle record holds only a status frame, so it adds no radial and does not break the
    // order of the lists.
    auto folded = sweep_moment_encoding(join({ldm_record(first), ldm_record(join({fixed_frame(2)})), ldm_record(second)}));
    ASSERT_TRUE(folded) << folded.error().text;
    EXPECT_EQ(folded->radial_count, 3u);
    EXPECT_EQ(testing::values_of(folded->azimuth), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(testing::values_of(folded->azimuth_number), (std::vector<std::uint16_t>{1, 2, 3}));
    const auto& vel = folded->moments[index_of(MomentKind::Velocity)];
    ASSERT_TRUE(vel);
    EXPECT_EQ(vel->radials_present, 3u);
    EXPECT_EQ(vel->scale, 2.0f);
    EXPECT_EQ(vel->gate_count, 10);
    // 12, not 8: the maximum is taken over every record, so a smaller radial later in the span
    // cannot lower it.
    EXPECT_EQ(vel->max_gate_count, 12);
    // Not uniform because the third record's VEL scale (1) differs from the first's (2).
    EXPECT_FALSE(vel->uniform);
    const auto& ref = folded->moments[index_of(MomentKind::Reflectivity)];
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->radials_present, 1u);
    EXPECT_TRUE(ref->uniform);

    // An empty span is a Decode error, unlike a record stream with no radials, which gives an
    // empty report.
    auto empty = sweep_moment_encoding({});
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().kind, ErrorKind::Decode);
}

}  // namespace
}  // namespace vorlan::nexrad::demux
