// Recorded real-time chunks: every I chunk is one LDM record and one
// elevation's chunks joined are a sweep span.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "backends/nexrad/decode/decompress.hpp"
#include "backends/nexrad/decode/framing.hpp"
#include "backends/nexrad/decode/message_walker.hpp"
#include "backends/nexrad/demux/encoding.hpp"
#include "backends/nexrad/demux/remap.hpp"
#include "backends/nexrad/demux/sweep.hpp"
#include "stream_builder.hpp"
#include "testing/testdata.hpp"

namespace vorlan::nexrad::demux {
namespace {

// KLOT 2026-03-28: elevation 1 (REF ZDR PHI RHO CFP) is chunks 2-7,
// elevation 2 (REF VEL SW) chunks 8-13, 120 radials each.
std::vector<std::byte> klot_span(const std::filesystem::path& folder, int first, int last) {
    // Chunks first through last inclusive, appended in chunk order so that the span's records
    // arrive in recorded order.
    std::vector<std::byte> span;
    for (int chunk = first; chunk <= last; ++chunk) {
        char name[32];
        // The chunk number is zero-padded to three digits, e.g. 7 becomes 007, and placed into the
        // recorded file name pattern.
        std::snprintf(name, sizeof name, "20260328-201457-%03d-I", chunk);
        const auto bytes = vorlan::testing::read_bytes(folder / name);
        span.insert(span.end(), bytes.begin(), bytes.end());
    }
    return span;
}

// The span's radials as rows of `gates` words, decoded straight from the
// moment blocks: masked wire words, zeros past each radial's gates, `fill`
// for radials without the moment.
struct ExpectedRows {
    // One row per MSG_31 radial in arrival order, each `gates` words wide.
    std::vector<std::vector<std::uint16_t>> rows;
    // Azimuths of every radial, kept even when the radial lacks the moment, so index k here
    // matches rows[k].
    std::vector<float> azimuths;
};

// A reference decode that does not use the demultiplexer: split the LDM records, decompress each
// one, parse its messages and keep only the MSG_31 radials.
ExpectedRows expected_rows(const std::vector<std::byte>& span, MomentKind kind, std::size_t gates, std::uint16_t fill) {
    ExpectedRows expected;
    auto records = split_ldm_records(span);
    EXPECT_TRUE(records);
    for (const auto& record : *records) {
        auto stream = decompress_record(record);
        EXPECT_TRUE(stream);
        auto messages = parse_messages(*stream);
        EXPECT_TRUE(messages);
        for (const auto& message : *messages) {
            const auto* radial = std::get_if<Msg31Radial>(&message.body);
            if (radial == nullptr) continue;
            expected.azimuths.push_back(radial->azimuth);
            // Starts as all fill; a radial that has the moment overwrites this with zeros and then
            // its gate words.
            std::vector<std::uint16_t> row(gates, fill);
            if (const auto& block = radial->moments[index_of(kind)]) {
                std::fill(row.begin(), row.end(), 0);
                // The mask depends on the moment and its wire width; 8-bit words are copied
                // unmasked.
                const auto mask = max_code(kind, block->data_word_size);
                for (std::size_t g = 0; g < block->gate_count; ++g) {
                    const auto& d = block->data;
                    // Sixteen-bit words are read big-endian and then masked, e.g. bytes 0x08 0x01
                    // give 0x0801, which the ZDR mask cuts to 1, as record_test expects.
                    row[g] = block->data_word_size == 8
                                 ? std::to_integer<std::uint16_t>(d[g])
                                 : static_cast<std::uint16_t>(((std::to_integer<unsigned>(d[2 * g]) << 8) |
                                                               std::to_integer<unsigned>(d[2 * g + 1])) &
                                                              mask);
                }
            }
            expected.rows.push_back(std::move(row));
        }
    }
    return expected;
}

// Widens 8-bit rows to uint16, so both output widths compare against the same expected rows.
std::vector<std::uint16_t> row_words(const OutputWords& words, std::size_t r) {
    if (words.width() == 8) {
        const auto* row = words.as<std::uint8_t>().row(r);
        return std::vector<std::uint16_t>(row, row + words.gates());
    }
    const auto* row = words.as<std::uint16_t>().row(r);
    return std::vector<std::uint16_t>(row, row + words.gates());
}

// Every request here is 1840 gates wide, and the fill is 0 unless given.
MomentRequest request(MomentKind kind, std::uint64_t rows, std::uint8_t width, std::uint16_t fill = 0) {
    return testing::make_request(kind, rows, 1840, width, fill);
}

// Each elevation span is six chunks of 120 radials, so 720 rows. VEL is taken from the second
// elevation, since the first carries no VEL (the encoding test checks this).
TEST(RealSweepSpan, EveryMomentMatchesItsBlocksInArrivalAndAzimuthOrder) {
    VORLAN_TESTDATA_FILE(first_chunk, "nexrad-level2-chunks/nexrad_chunks_KLOT/20260328-201457-002-I");
    const auto folder = first_chunk.parent_path();
    const auto surveillance = klot_span(folder, 2, 7);
    const auto doppler = klot_span(folder, 8, 13);
    struct Case {
        MomentKind kind;
        std::uint8_t width;
        const std::vector<std::byte>& span;
    };
    // Each width matches the moment's wire word size in this data, so no target grid is needed and
    // the words compare directly.
    const std::vector<Case> cases = {
        {MomentKind::Reflectivity, 8, surveillance},
        {MomentKind::DifferentialReflectivity, 16, surveillance},
        {MomentKind::DifferentialPhase, 16, surveillance},
        {MomentKind::CorrelationCoefficient, 8, surveillance},
        {MomentKind::ClutterFilterPower, 8, surveillance},
        {MomentKind::Velocity, 8, doppler},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(short_name(c.kind)));
        // Fill 0, the same as the request's default fill.
        const auto expected = expected_rows(c.span, c.kind, 1840, 0);
        ASSERT_EQ(expected.rows.size(), 720u);
        // Unsorted: row r must equal the r-th MSG_31 radial of the span in arrival order.
        auto arrival = decode_sweep_moment(request(c.kind, 720, c.width), false, c.span);
        ASSERT_TRUE(arrival) << arrival.error().text;
        for (std::size_t r = 0; r < 720; ++r) ASSERT_EQ(row_words(*arrival, r), expected.rows[r]) << "row " << r;

        auto sorted = decode_sweep_moment(request(c.kind, 720, c.width), true, c.span);
        ASSERT_TRUE(sorted) << sorted.error().text;
        // testing::azimuth_order gives the reference permutation. The loop below first checks that
        // it is nondecreasing, then that sorted row k is expected row order[k].
        const auto order = testing::azimuth_order(expected.azimuths);
        for (std::size_t k = 0; k + 1 < 720; ++k)
            ASSERT_LE(expected.azimuths[order[k]], expected.azimuths[order[k + 1]]);
        for (std::size_t k = 0; k < 720; ++k) ASSERT_EQ(row_words(*sorted, k), expected.rows[order[k]]) << "row " << k;
    }
}

TEST(RealSweepSpan, RowBudget) {
    VORLAN_TESTDATA_FILE(first_chunk, "nexrad-level2-chunks/nexrad_chunks_KLOT/20260328-201457-002-I");
    const auto span = klot_span(first_chunk.parent_path(), 2, 7);
    // 700 rows for 720 radials is refused as MomentEncoding, not truncated.
    auto too_few = decode_sweep_moment(request(MomentKind::Reflectivity, 700, 8), false, span);
    ASSERT_FALSE(too_few);
    EXPECT_EQ(too_few.error().kind, ErrorKind::MomentEncoding);
    unsigned long named = 0;
    // The error text must name a radial count; the test accepts any count above the 700 rows and
    // at most the 720 present.
    ASSERT_EQ(std::sscanf(too_few.error().text.c_str(), "input holds %lu MSG_31 radials", &named), 1);
    EXPECT_GT(named, 700u);
    EXPECT_LE(named, 720u);

    for (bool sort : {false, true}) {
        // 800 rows with fill 77 leave 80 rows beyond the radials, in both arrival and sorted
        // order.
        auto roomy = decode_sweep_moment(request(MomentKind::Reflectivity, 800, 8, 77), sort, span);
        ASSERT_TRUE(roomy) << roomy.error().text;
        const auto& grid = roomy->as<std::uint8_t>();
        // Rows 720 to 799 are all fill, so fill rows come after every radial even when sorted.
        EXPECT_TRUE(std::all_of(grid.row(720), grid.row(800), [](std::uint8_t w) { return w == 77; }));
        // The radial rows carry data, so they are not all 77.
        EXPECT_FALSE(std::all_of(grid.row(0), grid.row(720), [](std::uint8_t w) { return w == 77; }));
    }
    // Not 8-bit on the wire: refused without a target.
    auto zdr8 = decode_sweep_moment(request(MomentKind::DifferentialReflectivity, 720, 8), false, span);
    ASSERT_FALSE(zdr8);
    // rfind with position 0 returns 0 only when the text starts with the quoted prefix.
    EXPECT_EQ(zdr8.error().text.rfind("ZDR is encoded at word_size=16 (scale=32, offset=418) but uint8 output", 0), 0u)
        << zdr8.error().text;
}

TEST(RealSweepSpan, EncodingOfARecordAndItsSpan) {
    VORLAN_TESTDATA_FILE(first_chunk, "nexrad-level2-chunks/nexrad_chunks_KLOT/20260328-201457-002-I");
    const auto span = klot_span(first_chunk.parent_path(), 2, 7);
    auto folded = sweep_moment_encoding(span);
    ASSERT_TRUE(folded) << folded.error().text;
    // 720 radials, six records of 120 each; every one is at elevation number 1.
    EXPECT_EQ(folded->radial_count, 720u);
    EXPECT_EQ(folded->azimuth.size(), 720u);
    EXPECT_TRUE(std::all_of(folded->elevation_number.begin(), folded->elevation_number.end(),
                            [](std::uint8_t n) { return n == 1; }));
    struct Encoding {
        MomentKind kind;
        std::uint8_t word_size;
        float scale;
        float offset;
    };
    // These expected encodings come from the recorded data; each moment is present on all 720
    // radials with one encoding.
    for (const auto& e : {Encoding{MomentKind::Reflectivity, 8, 2.0f, 66.0f},
                          Encoding{MomentKind::DifferentialReflectivity, 16, 32.0f, 418.0f},
                          Encoding{MomentKind::CorrelationCoefficient, 8, 300.0f, -60.5f},
                          Encoding{MomentKind::ClutterFilterPower, 8, 1.0f, 8.0f}}) {
        const auto& summary = folded->moments[index_of(e.kind)];
        ASSERT_TRUE(summary) << short_name(e.kind);
        EXPECT_EQ(summary->word_size, e.word_size);
        EXPECT_EQ(summary->scale, e.scale);
        EXPECT_EQ(summary->offset, e.offset);
        EXPECT_EQ(summary->radials_present, 720u);
        EXPECT_TRUE(summary->uniform);
    }
    // The surveillance elevation carries no VEL, so its summary is absent.
    EXPECT_FALSE(folded->moments[index_of(MomentKind::Velocity)]);

    // The span's lists are its records' lists end to end.
    auto records = split_ldm_records(span);
    ASSERT_TRUE(records);
    std::vector<float> joined;
    for (const auto& record : *records) {
        auto stream = decompress_record(record);
        ASSERT_TRUE(stream);
        auto report = record_moment_encoding(*stream);
        ASSERT_TRUE(report) << report.error().text;
        // Each chunk decodes as one record of 120 radials.
        EXPECT_EQ(report->radial_count, 120u);
        joined.insert(joined.end(), report->azimuth.begin(), report->azimuth.end());
    }
    // The span's azimuth list equals the records' lists joined in record order.
    EXPECT_EQ(joined, testing::values_of(folded->azimuth));
}

TEST(RealArchives, WholeFilesAsOneSpan) {
    // A report holds its call's budget: each is dropped before the next
    // call, so that no call is counted inside another.
    const auto radials_of = [](const std::filesystem::path& path) -> std::uint64_t {
        const auto bytes = vorlan::testing::read_bytes(path);
        auto report = sweep_moment_encoding(bytes);
        EXPECT_TRUE(report) << report.error().text;
        return report ? report->radial_count : 0;
    };
    VORLAN_TESTDATA_FILE(ldm, "nexrad-level2/KLBB20160601_150025_V06");
    // The LDM file holds four sweeps of 720 radials and seven of 360, i.e. 2,880 + 2,520 = 5,400.
    EXPECT_EQ(radials_of(ldm), 4u * 720 + 7 * 360);
    VORLAN_TESTDATA_FILE(uncompressed, "nexrad-level2/unwrapped/example_nexrad_archive_msg31");
    EXPECT_EQ(radials_of(uncompressed), 7200u);

    VORLAN_TESTDATA_FILE(legacy, "nexrad-level2/unwrapped/KLTX20050329_100015");
    // A default request sized only by rows and gates; the refusal comes from the file holding
    // legacy radials, not from its shape.
    MomentRequest r;
    r.rows = 10000;
    r.gates = 1840;
    auto refused = decode_sweep_moment(r, false, vorlan::testing::read_bytes(legacy));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::Unsupported);
}

}  // namespace
}  // namespace vorlan::nexrad::demux
