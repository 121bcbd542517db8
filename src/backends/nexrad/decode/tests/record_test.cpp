// Record decoding: what a record keeps first, radial conversion, and the
// parallel step's ordering and first failure.
#include "backends/nexrad/decode/record.hpp"

#include <gtest/gtest.h>

#include <string>

#include "byte_builder.hpp"
#include "testing/heap_meter.hpp"

namespace vorlan::nexrad {
namespace {

using testing::Bytes;
using testing::fixed_frame;
using testing::moment_block;
using testing::msg31_body;
using testing::msg31_frame;
using testing::volume_block;

// The build number follows 18 zero bytes in the body of a type-2 frame, which is where the record
// decoder reads rda_build_number.
Bytes status_frame(std::uint16_t build) {
    Bytes status;
    status.zeros(18).u16(build);
    return fixed_frame({2}, status);
}

// The pattern number is the third u16 of a 68-byte type-5 body; the other fields are fixed filler
// for these tests.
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
    // The frames arrive in the order status 1907, pattern 212, pattern 35, status 2000; the first
    // status and the first pattern must be the ones kept.
    stream.append(pattern_frame(212)).append(pattern_frame(35)).append(status_frame(2000));
    stream.append(radial_frame({}, {moment_block({"REF"})}));
    // The first radial has no volume block, so the block kept is the second radial's (KAAA at
    // latitude 30), not the third's (KBBB at 40).
    stream.append(radial_frame({"KAAA"}, {volume_block(30.0f), moment_block({"REF"})}));
    stream.append(radial_frame({"KBBB"}, {volume_block(40.0f)}));
    // An input size of 0 leaves the bound at its base, 67108864 cells, as the error text in the
    // last test shows.
    GridBudget budget(RADAR_GRID_BOUND, 0);
    auto record = decode_record(stream, budget);
    ASSERT_TRUE(record) << record.error().display();
    EXPECT_EQ(record->rda_status->rda_build_number, 1907);
    EXPECT_EQ(record->vcp->pattern_number, 212);
    ASSERT_TRUE(record->volume_block);
    EXPECT_EQ(record->volume_block->latitude, 30.0f);
    EXPECT_EQ(std::memcmp(record->volume_block->station_id.data(), "KAAA", 4), 0);
    EXPECT_EQ(record->volume_block->site_height, 993);
    // The third radial carries only a volume block and still counts, which gives three radials.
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
    // With no MSG_31 radial, no volume block is kept even though the status and the pattern are.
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
    // Elevation and collection time are not set here, so the expected values come from the header
    // builder's defaults.
    EXPECT_EQ(r.elevation, 0.5f);
    EXPECT_EQ(r.elevation_number, 4);
    EXPECT_EQ(r.radial_status, 2);
    EXPECT_EQ(r.azimuth_spacing, 2);
    EXPECT_EQ(r.collection_time->format_iso_seconds(), "2011-01-25T12:00:00Z");
    EXPECT_EQ(r.collection_time->nanoseconds(), 500'000'000u);
    const std::vector<std::byte> ref_words = {std::byte{0}, std::byte{1}, std::byte{2}};
    // REF lands in slot 0, ZDR in slot 3 and VEL in slot 1.
    EXPECT_EQ(r.moments[0]->data, ref_words);
    EXPECT_EQ(r.moments[0]->gate_count, 3);
    EXPECT_EQ(r.moments[3]->data_word_size, 16);
    // Two 16-bit gates take four bytes.
    EXPECT_EQ(r.moments[3]->data.size(), 4u);
    EXPECT_EQ(r.moments[3]->scale, 16.0f);
    ASSERT_TRUE(r.moments[1]);
    // A zero-gate moment is kept as present, with empty data.
    EXPECT_TRUE(r.moments[1]->data.empty());
    for (std::size_t k : {2, 4, 5, 6}) EXPECT_FALSE(r.moments[k]);
}

Bytes radial_record(std::uint16_t azimuth_number) {
    testing::Msg31Header header;
    header.azimuth_number = azimuth_number;
    // Each record holds one bzip2-compressed radial; its azimuth number shows which record a
    // decoded radial came from.
    return testing::ldm_record(testing::bzip2(radial_frame(header, {moment_block({"REF"})})));
}

// The azimuth numbers of every radial merged, in order.
std::vector<std::uint16_t> azimuth_numbers(const DecodedRecords& records) {
    std::vector<std::uint16_t> numbers;
    // Concatenates the per-record lists in record order.
    for (const auto& radials : records.radials)
        for (const Radial& radial : radials) numbers.push_back(radial.azimuth_number);
    return numbers;
}

TEST(DecodeRecordsParallel, KeepsRecordOrderAndFailsOnAnyCorruptRecord) {
    Bytes buffer = testing::ar2v_header();
    for (std::uint16_t n = 1; n <= 6; ++n) buffer.append(radial_record(n));
    GridBudget budget(RADAR_GRID_BOUND, 0);
    auto records = decode_records_parallel(buffer, budget);
    ASSERT_TRUE(records) << records.error().display();
    // Records decode in parallel, but the radials come back in their input order.
    EXPECT_EQ(azimuth_numbers(*records), (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6}));

    Bytes broken = testing::ar2v_header();
    broken.append(radial_record(1)).append(radial_record(2));
    // The offset is taken before the bad record is appended, so it points at that record's control
    // word.
    const std::size_t offset = broken.bytes().size();
    Bytes corrupt;
    // The payload has the bzip2 magic followed by zeros, which fails as invalid data, even though
    // a good record follows it.
    corrupt.text("BZh9").zeros(40);
    broken.append(testing::ldm_record(corrupt)).append(radial_record(4));
    records = decode_records_parallel(broken, budget);
    ASSERT_FALSE(records);
    EXPECT_EQ(records.error().display(), "Decode error: bzip2 decompression failed at record offset " +
                                             std::to_string(offset) + ": bzip2: invalid data");
}

// Records are walked a window at a time and empty ones share pool items: a
// stream of many thousands of empty records keeps its radials in order, and
// fails at the first bad record however far in, framing before anything.
TEST(DecodeRecordsParallel, ManyEmptyRecordsKeepNothingAndOrderHolds) {
    Bytes nothing;  // bzip2 of no bytes
    nothing.text("BZh9").u8(0x17).text("rE8P").u8(0x90).zeros(4);
    const Bytes empty = testing::ldm_record(nothing);
    const auto empties = [&](Bytes& buffer, int count) {
        for (int i = 0; i < count; ++i) buffer.append(empty);
    };
    Bytes buffer = testing::ar2v_header();
    buffer.append(radial_record(1));
    // 20000 and then 30000 empty records separate the three radial records, 50003 records in all.
    empties(buffer, 20000);
    buffer.append(radial_record(2));
    empties(buffer, 30000);
    buffer.append(radial_record(3));
    // The input size passed here raises the bound above its base.
    GridBudget budget(RADAR_GRID_BOUND, buffer.bytes().size());
    auto records = decode_records_parallel(buffer, budget);
    ASSERT_TRUE(records) << records.error().display();
    EXPECT_EQ(azimuth_numbers(*records), (std::vector<std::uint16_t>{1, 2, 3}));
    // There are only three per-record lists among the 50003 records, so the empty records keep no
    // list.
    EXPECT_EQ(records->radials.size(), 3u);
    EXPECT_FALSE(records->vcp);

    Bytes late_fault = buffer;
    const std::size_t offset = late_fault.bytes().size();
    // A record with an empty payload fails with "not finished", and the ten valid empty records
    // after it do not hide that failure.
    late_fault.append(testing::ldm_record({}));
    empties(late_fault, 10);
    records = decode_records_parallel(late_fault, budget);
    ASSERT_FALSE(records);
    EXPECT_EQ(records.error().display(), "Decode error: bzip2 decompression failed at record offset " +
                                             std::to_string(offset) + ": decompression not finished but EOF reached");

    // A trailing control word of 100 with no bytes after it turns the failure into a framing EOF
    // instead of the earlier bzip2 fault.
    late_fault.i32(100);
    records = decode_records_parallel(late_fault, budget);
    ASSERT_FALSE(records);
    const std::string text = records.error().display();
    EXPECT_TRUE(text.starts_with("Decode error: unexpected EOF at offset ")) << text;
}

// Decoded radials count against the read's bound like grids: what a record
// keeps is charged as it is kept, so a record of copies of one small radial
// cannot take more than its input allows.
TEST(DecodeRecord, KeptRadialsAreChargedToTheReadsBudget) {
    Bytes stream;
    // Each radial has 1800 REF gates and 1200 VEL gates, 3000 bytes of 8-bit words; 200 radials
    // make 600,000 bytes.
    for (int i = 0; i < 200; ++i)
        stream.append(radial_frame({}, {moment_block({"REF", 1800}), moment_block({"VEL", 1200})}));
    const vorlan::testing::CallMemory call = vorlan::testing::measure_call([&] {
        GridBudget budget(RADAR_GRID_BOUND, 0);
        ASSERT_TRUE(decode_record(stream, budget));
    });
    // The gate words hold 600 KB, the radials' list a third of that.
    EXPECT_GT(call.peak_live, 600'000);
    // Less than 64 KiB of the peak may go uncharged, so nearly all of the decode's allocations
    // must pass through the budget.
    EXPECT_LT(call.peak_uncharged, 64 << 10) << vorlan::testing::describe(call);

    GridBudget nearly_spent(RADAR_GRID_BOUND, 0);
    // The charge leaves fewer cells than one Radial takes, so the first radial kept must overrun
    // the bound.
    ASSERT_TRUE(nearly_spent.charge(1, RADAR_GRID_BOUND.base_cells - sizeof(Radial) / 4));
    auto refused = decode_record(stream, nearly_spent);
    ASSERT_FALSE(refused);
    const std::string text = refused.error().display();
    // rfind at position 0 tests for a prefix; the message gives the bound as 67108864 plus 1024
    // per input byte, here 0, capped at 268435456.
    EXPECT_EQ(text.rfind("Data conversion error: decoded radials (", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(" bytes) would take this read past its bound of 67108864 cells (67108864 + 1024 x 0 "
                               "input bytes, at most 268435456)"))
        << text;
}

}  // namespace
}  // namespace vorlan::nexrad
