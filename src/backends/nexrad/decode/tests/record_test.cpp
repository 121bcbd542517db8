// Record decoding: what a record keeps first, radial conversion, and the
// parallel step's ordering and first failure.
#include "backends/nexrad/decode/record.hpp"

#include <gtest/gtest.h>

#include <string>

#include "byte_builder.hpp"

namespace vorlan::nexrad {
namespace {

using testing::Bytes;
using testing::fixed_frame;
using testing::moment_block;
using testing::msg31_body;
using testing::msg31_frame;
using testing::volume_block;

Bytes status_frame(std::uint16_t build) {
    Bytes status;
    status.zeros(18).u16(build);
    return fixed_frame({2}, status);
}

Bytes pattern_frame(std::uint16_t number) {
    Bytes vcp;
    vcp.u16(100).u16(2).u16(number).u16(1).zeros(14).zeros(46);
    return fixed_frame({5}, vcp);
}

Bytes radial_frame(testing::Msg31Header header, std::vector<Bytes> blocks) {
    return msg31_frame(msg31_body(header, blocks));
}

TEST(DecodeRecord, FirstStatusPatternAndSiteConstantsWin) {
    Bytes stream = status_frame(1907);
    stream.append(pattern_frame(212)).append(pattern_frame(35)).append(status_frame(2000));
    stream.append(radial_frame({}, {moment_block({"REF"})}));
    stream.append(radial_frame({"KAAA"}, {volume_block(30.0f), moment_block({"REF"})}));
    stream.append(radial_frame({"KBBB"}, {volume_block(40.0f)}));
    GridBudget budget(RADAR_GRID_BOUND, 0);
    auto record = decode_record(stream, budget);
    ASSERT_TRUE(record) << record.error().display();
    EXPECT_EQ(record->rda_status->rda_build_number, 1907);
    EXPECT_EQ(record->vcp->pattern_number, 212);
    ASSERT_TRUE(record->volume_block);
    EXPECT_EQ(record->volume_block->latitude, 30.0f);
    EXPECT_EQ(std::memcmp(record->volume_block->station_id.data(), "KAAA", 4), 0);
    EXPECT_EQ(record->volume_block->site_height, 993);
    EXPECT_EQ(record->radials.size(), 3u);
}

TEST(DecodeRecord, StatusAndPatternOnlyYieldNoRadials) {
    Bytes stream = status_frame(1);
    stream.append(pattern_frame(21));
    GridBudget budget(RADAR_GRID_BOUND, 0);
    auto record = decode_record(stream, budget);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->radials.empty());
    EXPECT_TRUE(record->vcp && record->rda_status);
    EXPECT_FALSE(record->volume_block);
}

TEST(DecodeRecord, Msg31RadialCopiesPresentMomentsAndHeader) {
    testing::Msg31Header header;
    header.azimuth = 123.25f;
    header.elevation_number = 4;
    header.radial_status = 2;
    header.azimuth_spacing = 2;
    GridBudget budget(RADAR_GRID_BOUND, 0);
    auto record = decode_record(
        radial_frame(header,
                     {moment_block({"REF", 3}), moment_block({"ZDR", 2, 16, 16.0f, 128.0f}), moment_block({"VEL", 0})}),
        budget);
    ASSERT_TRUE(record) << record.error().display();
    const Radial& r = record->radials.at(0);
    EXPECT_EQ(r.azimuth, 123.25f);
    EXPECT_EQ(r.elevation, 0.5f);
    EXPECT_EQ(r.elevation_number, 4);
    EXPECT_EQ(r.radial_status, 2);
    EXPECT_EQ(r.azimuth_spacing, 2);
    EXPECT_EQ(r.collection_time->format_iso_seconds(), "2011-01-25T12:00:00Z");
    EXPECT_EQ(r.collection_time->nanoseconds(), 500'000'000u);
    const std::vector<std::byte> ref_words = {std::byte{0}, std::byte{1}, std::byte{2}};
    EXPECT_EQ(r.moments[0]->data, ref_words);
    EXPECT_EQ(r.moments[0]->gate_count, 3);
    EXPECT_EQ(r.moments[3]->data_word_size, 16);
    EXPECT_EQ(r.moments[3]->data.size(), 4u);
    EXPECT_EQ(r.moments[3]->scale, 16.0f);
    ASSERT_TRUE(r.moments[1]);
    EXPECT_TRUE(r.moments[1]->data.empty());
    for (std::size_t k : {2, 4, 5, 6}) EXPECT_FALSE(r.moments[k]);
}

TEST(DecodeRecordsParallel, KeepsSpanOrderAndFailsOnAnyCorruptRecord) {
    std::vector<Bytes> payloads;
    for (std::uint16_t n = 1; n <= 6; ++n) {
        testing::Msg31Header header;
        header.azimuth_number = n;
        payloads.emplace_back().append(testing::bzip2(radial_frame(header, {moment_block({"REF"})})));
    }
    std::vector<RecordSpan> spans;
    for (std::size_t i = 0; i < payloads.size(); ++i) spans.push_back({payloads[i], 100 * i});
    GridBudget budget(RADAR_GRID_BOUND, 0);
    auto records = decode_records_parallel(spans, budget);
    ASSERT_TRUE(records) << records.error().display();
    ASSERT_EQ(records->size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ((*records)[i].radials.at(0).azimuth_number, i + 1);

    Bytes broken;
    broken.text("BZh9").zeros(40);
    spans[2] = {broken, 4242};
    records = decode_records_parallel(spans, budget);
    ASSERT_FALSE(records);
    EXPECT_EQ(records.error().display(),
              "Decode error: bzip2 decompression failed at record offset 4242: bzip2: invalid data");

    EXPECT_TRUE(decode_records_parallel({}, budget)->empty());
}

// Decoded radials count against the read's bound like grids: a record of
// copies of one small radial cannot take more than its input allows.
TEST(DecodeRecord, KeptRadialsAreChargedToTheReadsBudget) {
    Bytes stream;
    for (int i = 0; i < 3; ++i) stream.append(radial_frame({}, {moment_block({"REF", 100}), moment_block({"VEL", 50})}));
    GridBudget budget(RADAR_GRID_BOUND, 0);
    auto record = decode_record(stream, budget);
    ASSERT_TRUE(record) << record.error().display();
    // The gate words and the list's room for every radial, in four-byte cells.
    const std::uint64_t held = 150 * 3 + record->radials.capacity() * sizeof(Radial);
    EXPECT_GE(4 * budget.charged_cells(), held);
    EXPECT_LE(4 * budget.charged_cells(), held + 3 * 3);

    GridBudget nearly_spent(RADAR_GRID_BOUND, 0);
    ASSERT_TRUE(nearly_spent.charge(1, RADAR_GRID_BOUND.base_cells - sizeof(Radial) / 4));
    auto refused = decode_record(stream, nearly_spent);
    ASSERT_FALSE(refused);
    const std::string text = refused.error().display();
    EXPECT_EQ(text.rfind("Data conversion error: decoded radials (", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(" bytes) would take this read past its bound of 67108864 cells (67108864 + 1024 x 0 "
                               "input bytes, at most 268435456)"))
        << text;
}

}  // namespace
}  // namespace vorlan::nexrad
