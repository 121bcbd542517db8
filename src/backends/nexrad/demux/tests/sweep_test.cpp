// Crafted sweep spans: stitching, sorting, encodings across records, failures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "backends/nexrad/demux/encoding.hpp"
#include "backends/nexrad/demux/sweep.hpp"
#include "stream_builder.hpp"

namespace vorlan::nexrad::demux {
namespace {

using testing::fixed_frame;
using testing::join;
using testing::ldm_record;
using testing::msg31_stream;
using testing::TestBlock;
using testing::TestRadial;
using testing::uncompressed_archive;

// A REF request with defaults of width 8, fill 0 and no target, so the source encoding is taken
// as-is.
MomentRequest request(std::uint64_t rows, std::uint64_t gates, std::uint8_t width = 8, std::uint16_t fill = 0,
                      std::optional<TargetGrid> target = std::nullopt) {
    return testing::make_request(MomentKind::Reflectivity, rows, gates, width, fill, target);
}

// A radial whose REF gates both hold `word`.
TestRadial ref_radial(std::uint16_t word, float azimuth = 0.0f, float offset = 66.0f) {
    TestRadial radial;
    radial.azimuth = azimuth;
    // Scale 2 with the default offset 66 is the same encoding as REF8 in the remap tests. Passing
    // another offset makes a record disagree with the others.
    radial.blocks.push_back(TestBlock{MomentKind::Reflectivity, 8, 2.0f, offset, {word, word}});
    return radial;
}

// Reads gate 0 of each row as T, which must match the request's output width.
template <class T = std::uint8_t>
std::vector<T> first_gates(const OutputWords& words) {
    std::vector<T> column;
    const auto& grid = words.as<T>();
    for (std::size_t r = 0; r < grid.rows(); ++r) column.push_back(grid.row(r)[0]);
    return column;
}

TEST(DecodeSweepMoment, StitchesRecordsInRecordOrderThenFills) {
    TestRadial without_ref;
    without_ref.blocks.push_back(TestBlock{MomentKind::Velocity, 8, 2.0f, 129.0f, {4, 4}});
    // The fixed frames give no MSG_31 radials and so no rows. The two-radial record gives rows 1
    // and 2. The VEL-only record takes row 3, which is filled with 9. The last record gives 3. The
    // two spare rows are filled with 9.
    const auto span = join({ldm_record(join({fixed_frame(2), fixed_frame(5)})),
                            ldm_record(msg31_stream({ref_radial(1), ref_radial(2)})),
                            ldm_record(msg31_stream({without_ref})), ldm_record(msg31_stream({ref_radial(3)}))});
    // A record whose radials lack the moment still takes its rows.
    for (const bool sorted : {false, true}) {
        // Every azimuth is 0 and the sort is stable, so sorting keeps arrival order and both
        // passes match.
        auto words = decode_sweep_moment(request(6, 2, 8, 9), sorted, span);
        ASSERT_TRUE(words) << words.error().text;
        EXPECT_EQ(first_gates(*words), (std::vector<std::uint8_t>{1, 2, 9, 3, 9, 9}));
    }
}

TEST(DecodeSweepMoment, SortsByAzimuthStablyWithNaNsLast) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The order is 0.5 (arrival 2), then 0.5 (arrival 4) by stable tie, then 359.5 (arrival 1),
    // then NaN (arrival 3), then fill. 359.5 does not wrap ahead of 0.5.
    const auto span = join({ldm_record(msg31_stream({ref_radial(1, 359.5f), ref_radial(2, 0.5f)})),
                            ldm_record(msg31_stream({ref_radial(3, nan), ref_radial(4, 0.5f)}))});
    auto sorted = decode_sweep_moment(request(6, 2, 8, 9), true, span);
    ASSERT_TRUE(sorted) << sorted.error().text;
    EXPECT_EQ(first_gates(*sorted), (std::vector<std::uint8_t>{2, 4, 1, 3, 9, 9}));
    // Four rows hold exactly the four radials, so no fill is needed.
    auto unsorted = decode_sweep_moment(request(4, 2), false, span);
    ASSERT_TRUE(unsorted);
    EXPECT_EQ(first_gates(*unsorted), (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST(ArgsortByAzimuth, NoWrapAroundAndStableTies) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Azimuths are not normalised. -1 (index 2) comes first, the tied 10s keep index order 1 then
    // 3, 720 (index 5) follows, and NaNs come last in arrival order (0, 4).
    const std::vector<float> azimuths = {nan, 10.0f, -1.0f, 10.0f, nan, 720.0f};
    EXPECT_EQ(testing::azimuth_order(azimuths), (std::vector<std::uint64_t>{2, 1, 3, 5, 0, 4}));
    EXPECT_TRUE(testing::azimuth_order({}).empty());
    // -0 and 0 tie; infinities sort before NaNs.
    const float inf = std::numeric_limits<float>::infinity();
    // The order is -inf (4), -0.5 (5), then the tied zeros 0 and 1 in arrival order, inf (2), NaN
    // (3).
    EXPECT_EQ(testing::azimuth_order(std::vector<float>{0.0f, -0.0f, inf, nan, -inf, -0.5f}),
              (std::vector<std::uint64_t>{4, 5, 0, 1, 2, 3}));
}

TEST(DecodeSweepMoment, RecordsMustAgreeOnTheEncodingWithoutATarget) {
    const auto span =
        join({ldm_record(msg31_stream({ref_radial(1)})), ldm_record(msg31_stream({ref_radial(1, 0, 64)}))});
    // Offsets 66 and 64 disagree, so without a target grid one output array cannot describe both.
    auto refused = decode_sweep_moment(request(2, 2), false, span);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text,
              "REF mixes on-wire encodings within one call — (word_size=8, scale=2, offset=66) and (word_size=8, "
              "scale=2, offset=64). A single output array carries one scale_factor/add_offset, so these cannot "
              "share it. Pass scale=/offset= to remap both onto a common grid.");
    // Mapped onto the target (2, 66), the second record's map is raw_s * 1 + (66 - 64). Its word 1
    // becomes 3, while the first record's word 1 stays 1.
    auto mapped = decode_sweep_moment(request(2, 2, 16, 0, TargetGrid{2.0f, 66.0f}), false, span);
    ASSERT_TRUE(mapped) << mapped.error().text;
    EXPECT_EQ(first_gates<std::uint16_t>(*mapped), (std::vector<std::uint16_t>{1, 3}));
}

TEST(DecodeSweepMoment, UncompressedStreamIsOneRecord) {
    const auto span = uncompressed_archive(msg31_stream({ref_radial(7), ref_radial(8)}));
    // Both radials come from the single record, and the third row gets fill 1.
    auto words = decode_sweep_moment(request(3, 2, 8, 1), true, span);
    ASSERT_TRUE(words) << words.error().text;
    EXPECT_EQ(first_gates(*words), (std::vector<std::uint8_t>{7, 8, 1}));
}

TEST(DecodeSweepMoment, FramingDecompressionAndCapacityFailures) {
    // An empty span matches no record format. Its display() text carries a "Decode error: "
    // prefix.
    auto empty = decode_sweep_moment(request(1, 1), false, {});
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().display(),
              "Decode error: unsupported NEXRAD record format (LDM expected; CTM not yet supported)");

    auto good = ldm_record(msg31_stream({ref_radial(1)}));
    auto broken = ldm_record(msg31_stream({ref_radial(2)}));
    // The bytes are overwritten 10 and 11 bytes after the 4-byte control word.
    broken[4 + 10] = std::byte{0x55};  // inside the compressed block
    broken[4 + 11] = std::byte{0xAA};
    const auto span = join({good, broken});
    auto corrupt = decode_sweep_moment(request(2, 2), false, span);
    ASSERT_FALSE(corrupt);
    EXPECT_EQ(corrupt.error().kind, ErrorKind::Decode);
    // The error names the broken record's byte offset within the span, which equals good.size().
    // The check rfind(prefix, 0) == 0 tests that the text starts with the prefix.
    const std::string failed_at = "bzip2 decompression failed at record offset " + std::to_string(good.size()) + ": ";
    EXPECT_EQ(corrupt.error().text.rfind(failed_at, 0), 0u)
        << corrupt.error().text;

    const auto three = join({good, ldm_record(msg31_stream({ref_radial(2), ref_radial(3)}))});
    // Three radials do not fit two rows, and this is refused as MomentEncoding.
    auto short_rows = decode_sweep_moment(request(2, 2), false, three);
    ASSERT_FALSE(short_rows);
    EXPECT_EQ(short_rows.error().kind, ErrorKind::MomentEncoding);
    EXPECT_NE(short_rows.error().text.find("MSG_31 radials but the requested out_shape only has 2 rays"),
              std::string::npos);
}

// The first record is slow to walk, the second corrupt, the rest quick: on
// several workers the quick ones are counted first and pass the rows before
// the first is, yet the span fails as on one worker, at the corrupt record.
TEST(DecodeSweepMoment, FailsAsOnOneWorkerWhicheverRecordsAreCountedFirst) {
    const auto slow = ldm_record(msg31_stream(std::vector<TestRadial>(2000, ref_radial(1))));
    auto broken = ldm_record(msg31_stream({ref_radial(2)}));
    broken[4 + 10] = std::byte{0x55};  // inside the compressed block
    broken[4 + 11] = std::byte{0xAA};
    const auto quick = ldm_record(msg31_stream(std::vector<TestRadial>(100, ref_radial(3))));
    // With only the slow and broken records, the 2000 + 1 radials fit the 2100 rows. The one
    // failure is therefore the decode error.
    auto on_one_worker = decode_sweep_moment(request(2100, 2), false, join({slow, broken}));
    ASSERT_FALSE(on_one_worker);
    ASSERT_EQ(on_one_worker.error().kind, ErrorKind::Decode);
    std::vector<std::byte> span = join({slow, broken});
    // Thirty quick records add 3000 radials, well past the 2100 rows. Yet each call must still
    // report the decode error given on one worker.
    for (int i = 0; i < 30; ++i) span = join({span, quick});
    // Each of the ten calls must give the same display text.
    for (int round = 0; round < 10; ++round) {
        auto failed = decode_sweep_moment(request(2100, 2), false, span);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().display(), on_one_worker.error().display());
    }
}

// Records of a few dozen bytes that each inflate to 8 MiB of empty frames:
// what they inflate to passes the bound of so small a span within a few
// dozen records, whatever they keep.
TEST(SpanCalls, AreRefusedOnceTheirRecordsInflatePastTheBound) {
    // This is 8 MiB rounded down to whole 2432-byte frames, all zero, so each record compresses to
    // a few dozen bytes.
    const std::vector<std::byte> empty_frames((std::size_t{8} << 20) / 2432 * 2432);
    const auto record = ldm_record(empty_frames);
    std::vector<std::byte> span;
    for (int i = 0; i < 40; ++i) span.insert(span.end(), record.begin(), record.end());
    // The refusal starts with the inflated size of one record.
    const std::string refusal = "decompressed record (" + std::to_string(empty_frames.size()) +
                                " bytes) would take this read past its bound";
    auto words = decode_sweep_moment(request(10, 10), false, span);
    ASSERT_FALSE(words);
    EXPECT_EQ(words.error().kind, ErrorKind::DataConversion);
    EXPECT_EQ(words.error().text.rfind(refusal, 0), 0u) << words.error().text;
    // The encoding report on the same span must give exactly the same refusal text.
    auto report = sweep_moment_encoding(span);
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error().text, words.error().text);
}

}  // namespace
}  // namespace vorlan::nexrad::demux
