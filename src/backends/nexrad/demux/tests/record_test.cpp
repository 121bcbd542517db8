// One record demultiplexed: copies, remaps, masks, fills and refusals.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "backends/nexrad/demux/record.hpp"
#include "stream_builder.hpp"

namespace vorlan::nexrad::demux {
namespace {

using testing::fixed_frame;
using testing::make_request;
using testing::join;
using testing::msg31_stream;
using testing::ramp_block;
using testing::TestBlock;
using testing::TestRadial;

// Azimuth defaults to 0, so records built here are in arrival order unless a test passes azimuths.
TestRadial radial_with(std::vector<TestBlock> blocks, float azimuth = 0.0f) {
    TestRadial radial;
    radial.azimuth = azimuth;
    radial.blocks = std::move(blocks);
    return radial;
}

// Copies row r of the grid viewed as T, `columns` words wide.
template <class T>
std::vector<T> row_of(const OutputWords& words, std::size_t r) {
    const auto& grid = words.as<T>();
    return std::vector<T>(grid.row(r), grid.row(r) + grid.columns());
}

TEST(DecodeRecordMoment, CopiesEightBitWordsAndFillsTheRest) {
    // Radial 0 carries 3 REF gates, radial 1 no REF, radial 2 two REF gates.
    const TestBlock ref3{MomentKind::Reflectivity, 8, 2.0f, 66.0f, {0, 1, 200}};
    const TestBlock ref2{MomentKind::Reflectivity, 8, 2.0f, 66.0f, {7, 255}};
    const TestBlock vel{MomentKind::Velocity, 8, 2.0f, 129.0f, {9, 9, 9}};
    const auto stream = msg31_stream({radial_with({ref3, vel}), radial_with({vel}), radial_with({ref2})});
    // 4 rows of 4 gates at 8 bits with fill 99, for three radials.
    auto words = decode_record_moment(make_request(MomentKind::Reflectivity, 4, 4, 8, 99), stream);
    ASSERT_TRUE(words) << words.error().text;
    EXPECT_EQ(words->width(), 8);
    // Gates past a radial's own gates are 0, not fill.
    EXPECT_EQ(row_of<std::uint8_t>(*words, 0), (std::vector<std::uint8_t>{0, 1, 200, 0}));
    // Fill marks a radial without REF (radial 1) and rows beyond the radials (row 3).
    EXPECT_EQ(row_of<std::uint8_t>(*words, 1), (std::vector<std::uint8_t>{99, 99, 99, 99}));
    EXPECT_EQ(row_of<std::uint8_t>(*words, 2), (std::vector<std::uint8_t>{7, 255, 0, 0}));
    EXPECT_EQ(row_of<std::uint8_t>(*words, 3), (std::vector<std::uint8_t>{99, 99, 99, 99}));
}

// Source scale 2, offset 66 to target 4, 136: physical value (raw-66)/2 maps to raw_t =
// 4*(raw-66)/2 + 136 = 2*raw + 4.
TEST(DecodeRecordMoment, RemapsOntoTheTargetAndPadsWithTheAddend) {
    const TestBlock ref{MomentKind::Reflectivity, 8, 2.0f, 66.0f, {0, 1, 255}};
    const auto stream = msg31_stream({radial_with({ref})});
    // Target (4, 136): raw_t = raw_s * 2 + 4.
    auto words =
        decode_record_moment(make_request(MomentKind::Reflectivity, 2, 5, 16, 7, TargetGrid{4.0f, 136.0f}), stream);
    ASSERT_TRUE(words) << words.error().text;
    // 0, 1 and 255 map to 4, 6 and 514. Gates past the block are padded with the addend 4, which
    // is the target word for raw 0.
    EXPECT_EQ(row_of<std::uint16_t>(*words, 0), (std::vector<std::uint16_t>{4, 6, 514, 4, 4}));
    // Row 1 has no radial, so it takes the fill 7, not the addend.
    EXPECT_EQ(row_of<std::uint16_t>(*words, 1), (std::vector<std::uint16_t>{7, 7, 7, 7, 7}));
    // Widened as-is under the identity target.
    words = decode_record_moment(make_request(MomentKind::Reflectivity, 1, 3, 16, 0, TargetGrid{2.0f, 66.0f}), stream);
    ASSERT_TRUE(words) << words.error().text;
    EXPECT_EQ(row_of<std::uint16_t>(*words, 0), (std::vector<std::uint16_t>{0, 1, 255}));
}

// The expectations fit a mask of 0x7FF for ZDR and 0x3FF for PHI, e.g. 0x0801 becomes 1 and 0xFC00
// becomes 0. REF 16-bit words pass through unmasked.
TEST(DecodeRecordMoment, MasksSixteenBitZdrAndPhiToTheirCodeWidth) {
    struct Case {
        MomentKind kind;
        std::vector<std::uint16_t> wire;
        std::vector<std::uint16_t> out;
    };
    const std::vector<Case> cases = {
        {MomentKind::DifferentialReflectivity, {0xFFFF, 0x0801, 2047}, {2047, 1, 2047}},
        {MomentKind::DifferentialPhase, {0xFC00, 0xFFFF, 513}, {0, 1023, 513}},
        {MomentKind::Reflectivity, {0xFFFF, 0x1234, 2}, {0xFFFF, 0x1234, 2}},
    };
    for (const auto& c : cases) {
        const TestBlock block{c.kind, 16, 32.0f, 418.0f, c.wire};
        auto words = decode_record_moment(make_request(c.kind, 1, 3, 16), msg31_stream({radial_with({block})}));
        ASSERT_TRUE(words) << words.error().text;
        EXPECT_EQ(row_of<std::uint16_t>(*words, 0), c.out) << short_name(c.kind);
    }
}

TEST(DecodeRecordMoment, EncodingChangesNeedATarget) {
    const auto vel = [](float scale, float offset) {
        return TestBlock{MomentKind::Velocity, 8, scale, offset, {10, 20}};
    };
    // Same word size and offset, but the scale changes from 2 to 1 between radials, so the record
    // mixes encodings.
    const auto stream = msg31_stream({radial_with({vel(2.0f, 129.0f)}), radial_with({vel(1.0f, 129.0f)})});
    auto refused = decode_record_moment(make_request(MomentKind::Velocity, 2, 2, 8), stream);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::MomentEncoding);
    EXPECT_EQ(refused.error().text,
              "VEL mixes on-wire encodings within one call — (word_size=8, scale=2, offset=129) and (word_size=8, "
              "scale=1, offset=129). A single output array carries one scale_factor/add_offset, so these cannot "
              "share it. Pass scale=/offset= to remap both onto a common grid.");
    // Each radial gets its own exact map onto the common grid (2, 258).
    auto mapped =
        decode_record_moment(make_request(MomentKind::Velocity, 2, 2, 16, 0, TargetGrid{2.0f, 258.0f}), stream);
    ASSERT_TRUE(mapped) << mapped.error().text;
    EXPECT_EQ(row_of<std::uint16_t>(*mapped, 0), (std::vector<std::uint16_t>{139, 149}));
    EXPECT_EQ(row_of<std::uint16_t>(*mapped, 1), (std::vector<std::uint16_t>{20, 40}));

    // A change from 0.0 to -0.0 is a change.
    const auto signed_zero = msg31_stream({radial_with({vel(2.0f, 0.0f)}), radial_with({vel(2.0f, -0.0f)})});
    refused = decode_record_moment(make_request(MomentKind::Velocity, 2, 2, 8), signed_zero);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text.find("(word_size=8, scale=2, offset=0) and (word_size=8, scale=2, offset=-0)"),
              std::string::npos)
        << refused.error().text;
}

TEST(DecodeRecordMoment, RefusesTooFewRowsOrGates) {
    // The second radial has no REF but still takes a row, so the record needs 2 rows.
    const auto stream = msg31_stream({radial_with({ramp_block(MomentKind::Reflectivity, 8, 2.0f, 66.0f, 920)}),
                                      radial_with({})});
    // 900 gates cannot hold 920, so the call is refused rather than cutting gates.
    auto narrow = decode_record_moment(make_request(MomentKind::Reflectivity, 2, 900, 8), stream);
    ASSERT_FALSE(narrow);
    EXPECT_EQ(narrow.error().text,
              "moment has 920 gates but the requested out_shape only has 900 — widen the gate dimension (vorlan "
              "never truncates gates silently)");
    auto short_rows = decode_record_moment(make_request(MomentKind::Reflectivity, 1, 1000, 8), stream);
    ASSERT_FALSE(short_rows);
    EXPECT_EQ(short_rows.error().kind, ErrorKind::MomentEncoding);
    EXPECT_EQ(short_rows.error().text,
              "input holds 2 MSG_31 radials but the requested out_shape only has 1 rays — widen the ray dimension "
              "(vorlan never drops radials silently)");
    auto wide = decode_record_moment(make_request(MomentKind::Reflectivity, 2, 1000, 8), stream);
    ASSERT_TRUE(wide) << wide.error().text;
    // Gate 919 holds the ramp word and gate 920, just past the block, is 0.
    EXPECT_EQ(wide->as<std::uint8_t>().row(0)[919], 919 % 256);
    EXPECT_EQ(wide->as<std::uint8_t>().row(0)[920], 0);
}

TEST(DecodeRecordMoment, RecordsWithoutMsg31) {
    // Only status and pattern frames: no radials, every word the fill value.
    const auto status_only = join({fixed_frame(2), fixed_frame(5)});
    // With no radials, every row, e.g. row 1, is all 513 fill.
    auto words = decode_record_moment(make_request(MomentKind::Reflectivity, 2, 3, 16, 513), status_only);
    ASSERT_TRUE(words) << words.error().text;
    EXPECT_EQ(row_of<std::uint16_t>(*words, 1), (std::vector<std::uint16_t>{513, 513, 513}));

    const std::string legacy =
        "this input carries legacy MSG_1 radials (pre-Build-12, before March 2012); the per-moment demultiplexer "
        "only supports MSG_31. Use vorlan.open_datatree() for these files.";
    auto refused =
        decode_record_moment(make_request(MomentKind::Reflectivity, 2, 3, 8), join({fixed_frame(2), fixed_frame(1)}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::Unsupported);
    EXPECT_EQ(refused.error().text, legacy);

    // MSG_1 beside MSG_31 is ignored.
    const TestBlock ref{MomentKind::Reflectivity, 8, 2.0f, 66.0f, {5}};
    // Legacy MSG_1 is refused only when no MSG_31 is present; here the MSG_31 radial decodes into
    // row 0.
    words = decode_record_moment(make_request(MomentKind::Reflectivity, 1, 1, 8),
                                 join({fixed_frame(1), msg31_stream({radial_with({ref})})}));
    ASSERT_TRUE(words) << words.error().text;
    EXPECT_EQ(row_of<std::uint8_t>(*words, 0), (std::vector<std::uint8_t>{5}));
}

TEST(DemuxRecord, WritesRowsOnlyWithRoomAndChecksThemAlways) {
    // Six identical radials of 4 REF gates, decoded into 10 rows of 4 gates.
    std::vector<TestRadial> six(6, radial_with({ramp_block(MomentKind::Reflectivity, 8, 2.0f, 66.0f, 4)}));
    const auto req = make_request(MomentKind::Reflectivity, 10, 4, 8);
    GridBudget budget(RADAR_GRID_BOUND, 0);
    std::vector<std::uint64_t> asked;
    // Room is granted only on the first request for bytes; every later request is denied, and each
    // asked size is recorded.
    const auto room = [&](std::uint64_t bytes) {
        asked.push_back(bytes);
        return asked.size() == 1;
    };
    auto written = demux_record(req, true, msg31_stream(six), budget, room);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->radial_count, 6u);
    ASSERT_TRUE(written->words);
    EXPECT_EQ(written->words->rows(), 6u);
    EXPECT_EQ(written->azimuths.size(), 6u);
    EXPECT_TRUE(written->encoding.present);
    // 6 rows of 4 one-byte words plus 6 float azimuths kept for sorting: 24 + 24 = 48 bytes.
    EXPECT_EQ(written->held_bytes, 6u * 4 + 6 * sizeof(float));
    // Denied room: nothing is written or held, but the encoding is still checked.
    auto checked = demux_record(req, true, msg31_stream(six), budget, room);
    ASSERT_TRUE(checked);
    EXPECT_FALSE(checked->words);
    EXPECT_TRUE(checked->encoding.present);
    EXPECT_EQ(checked->held_bytes, 0u);

    // Too wide for the rows: refused whether written or not.
    const auto narrow = make_request(MomentKind::Reflectivity, 10, 3, 8);
    for (const bool has_room : {true, false}) {
        auto unwritable = demux_record(narrow, false, msg31_stream(six), budget, [&](std::uint64_t) { return has_room; });
        ASSERT_TRUE(unwritable);
        ASSERT_TRUE(unwritable->unwritable);
        EXPECT_FALSE(unwritable->words);
        EXPECT_NE(unwritable->unwritable->text.find("moment has 4 gates"), std::string::npos);
    }

    // More radials than rows: refused, nothing asked for.
    asked.clear();
    // 5 rows for 6 radials fails outright before any room is asked for, so `asked` stays empty.
    auto refused = demux_record(make_request(MomentKind::Reflectivity, 5, 4, 8), false, msg31_stream(six), budget, room);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text,
              "input holds 6 MSG_31 radials but the requested out_shape only has 5 rays — widen the ray dimension "
              "(vorlan never drops radials silently)");
    EXPECT_TRUE(asked.empty());
}

TEST(DemuxRecord, WalkErrorsAreDecodeErrors) {
    auto stream = msg31_stream({radial_with({ramp_block(MomentKind::Reflectivity, 8, 2.0f, 66.0f, 40)})});
    // Cutting 10 bytes off the end leaves the last radial's data short, so the message walk hits
    // end of input.
    stream.resize(stream.size() - 10);
    GridBudget budget(RADAR_GRID_BOUND, stream.size());
    auto failed = demux_record(make_request(MomentKind::Reflectivity, 1, 40, 8), false, stream, budget,
                               [](std::uint64_t) { return true; });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, ErrorKind::Decode);
    // The display text starts with the Decode kind label and names the offset where input ran out.
    EXPECT_EQ(failed.error().display().rfind("Decode error: unexpected EOF at offset ", 0), 0u)
        << failed.error().display();
}

}  // namespace
}  // namespace vorlan::nexrad::demux
