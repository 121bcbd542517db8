// MSG_31: the pointer table, block order and replacement, block lengths and
// the moment word size.
#include "backends/nexrad/decode/message_walker.hpp"

#include <gtest/gtest.h>

#include "byte_builder.hpp"

namespace vorlan::nexrad {
namespace {

using testing::Bytes;
using testing::moment_block;
using testing::msg31_body;
using testing::msg31_frame;
using testing::volume_block;

// Each body gets a fresh cursor at 0, so error offsets are offsets within the body.
Result<Msg31Radial, Level2Error> read_body(const Bytes& body) {
    ByteCursor cursor(body);
    return Msg31Radial::read(cursor);
}

// Writes 12 bytes, matching its length field. The test expects the -12 to read back as attenuation
// -0.012.
Bytes elevation_block() {
    Bytes b;
    b.u8('R').text("ELV").u16(12).i16(-12).f32(-44.5f);
    return b;
}

// Writes 20 bytes, or 28 when lrtup is at least 28, always matching the length written. The test
// expects 4660 as 466 km and 2651 as 26.51.
Bytes radial_block(std::uint16_t lrtup) {
    Bytes b;
    b.u8('R').text("RAD").u16(lrtup).i16(4660).f32(-80.0f).f32(-81.0f).i16(2651).u16(0);
    if (lrtup >= 28) b.f32(-44.1f).f32(-44.2f);
    return b;
}

// With nine slots the first block sits at 68. The 44-byte volume block has no ZDR bias, and the
// 20-byte radial block has no calibration.
TEST(Msg31Radial, NinePointersWhenTheFirstBlockIsAtSixtyEight) {
    auto radial = read_body(msg31_body({}, {volume_block(), elevation_block(), radial_block(20), moment_block({"REF"})}));
    ASSERT_TRUE(radial) << radial.error().display();
    EXPECT_FALSE(radial->has_tenth_pointer);
    EXPECT_EQ(radial->block_pointers[0], 68u);
    EXPECT_EQ(radial->block_pointers[9], 0u);
    ASSERT_TRUE(radial->volume_block);
    EXPECT_EQ(radial->volume_block->latitude, 33.65f);
    EXPECT_FALSE(radial->volume_block->zdr_bias_estimate);
    ASSERT_TRUE(radial->elevation_block);
    EXPECT_EQ(radial->elevation_block->atmospheric_attenuation, -0.012f);
    ASSERT_TRUE(radial->radial_block);
    EXPECT_EQ(radial->radial_block->unambiguous_range_km, 466.0f);
    EXPECT_EQ(radial->radial_block->nyquist_velocity, 26.51f);
    EXPECT_FALSE(radial->radial_block->calibration);
    const auto& ref = radial->moments[index_of(MomentKind::Reflectivity)];
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->gate_count, 4);
    EXPECT_EQ(ref->first_gate_km, 2.125f);
    EXPECT_EQ(ref->gate_interval_km, 0.25f);
    EXPECT_EQ(ref->threshold, 10.0f);
    EXPECT_EQ(ref->snr_threshold, 2.0f);
    EXPECT_EQ(ref->data.size(), 4u);
}

// Ten slots put the first block at 72. The 52-byte volume block gives ZDR bias 7, and the 28-byte
// radial block's second float is calibration_v.
TEST(Msg31Radial, TenthPointerWhenTheSmallestIsSeventyTwo) {
    const Bytes body = msg31_body({}, {volume_block(33.0f, 52), radial_block(28), moment_block({"VEL"})}, 10);
    auto radial = read_body(body);
    ASSERT_TRUE(radial) << radial.error().display();
    EXPECT_TRUE(radial->has_tenth_pointer);
    EXPECT_EQ(radial->block_pointers[0], 72u);
    ASSERT_TRUE(radial->volume_block->zdr_bias_estimate);
    EXPECT_EQ(*radial->volume_block->zdr_bias_estimate, 7);
    ASSERT_TRUE(radial->radial_block->calibration);
    EXPECT_EQ(radial->radial_block->calibration->calibration_v, -44.2f);
}

// Only non-zero entries count toward the smallest pointer. An all-zero table implies a tenth
// pointer, a smallest of 68 means nine pointers, and a smallest of 72 means ten.
TEST(Msg31Radial, PointerRule) {
    std::array<std::uint32_t, 9> table{};
    EXPECT_TRUE(has_tenth_block_pointer(table));
    table = {0, 300, 68, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(has_tenth_block_pointer(table));
    table = {0, 300, 72, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(has_tenth_block_pointer(table));
}

// Six blocks have pointers, but a declared count of 3 means only the first three are followed.
// Exactly the kinds at indexes 0 to 2 are present.
TEST(Msg31Radial, OnlyTheFirstBlockCountPointersAreFollowed) {
    std::vector<Bytes> blocks;
    for (const char* name : {"REF", "VEL", "SW ", "ZDR", "PHI", "RHO"}) blocks.push_back(moment_block({name}));
    auto radial = read_body(msg31_body({}, blocks, 9, 3));
    ASSERT_TRUE(radial);
    for (MomentKind kind : ALL_MOMENT_KINDS) {
        EXPECT_EQ(radial->moments[index_of(kind)].has_value(), index_of(kind) < 3) << short_name(kind);
    }
}

// After the swap, slot 0 points at the 3-gate REF at the end and slot 2 at the 2-gate REF at 68.
// The 3-gate block wins, so blocks are read by ascending pointer value, not table order, and the
// later REF replaces the earlier one.
TEST(Msg31Radial, BlocksReadInPointerOrderLaterNameReplaces) {
    Bytes body = msg31_body({}, {moment_block({"REF", 2}), volume_block(), moment_block({"REF", 3})});
    // Swap pointers 0 and 2 so the table lists the blocks out of order.
    const std::uint32_t first = 68, last = static_cast<std::uint32_t>(68 + moment_block({"REF", 2}).size() + volume_block().size());
    body.put_u32(32, last);
    body.put_u32(40, first);
    auto radial = read_body(body);
    ASSERT_TRUE(radial) << radial.error().display();
    EXPECT_EQ(radial->moments[0]->gate_count, 3);
    EXPECT_TRUE(radial->volume_block);
}

// Names must match exactly, so "XYZ" and "SW" followed by byte 1 are both skipped without error,
// while RHO still decodes.
TEST(Msg31Radial, UnknownNamesAreSkipped) {
    auto radial = read_body(msg31_body({}, {moment_block({"XYZ"}), moment_block({"SW\x01"}), moment_block({"RHO"})}));
    ASSERT_TRUE(radial) << radial.error().display();
    EXPECT_FALSE(radial->moments[index_of(MomentKind::SpectrumWidth)]);
    EXPECT_TRUE(radial->moments[index_of(MomentKind::CorrelationCoefficient)]);
}

// Word size 12 is rejected. Pointer slot 1 set to 5000 fails at 100, where the first 32-byte REF
// block ends, needing 4900 bytes to reach 5000. A 16-bit block cut at 106 has its data start at 68
// + 28 = 96 and needs 100 * 2 bytes.
TEST(Msg31Radial, BadWordSizeAndOutOfStreamPointers) {
    auto bad_size = read_body(msg31_body({}, {moment_block({"REF", 4, 12})}));
    ASSERT_FALSE(bad_size);
    EXPECT_EQ(bad_size.error().display(), "malformed header at offset 0: MSG_31 moment data_word_size must be 8 or 16");

    Bytes far = msg31_body({}, {moment_block({"REF"}), moment_block({"VEL"})});
    far.put_u32(36, 5000);
    auto beyond = read_body(far);
    ASSERT_FALSE(beyond);
    EXPECT_EQ(beyond.error().display(),
              "unexpected EOF at offset 100: needed 4900 bytes, " + std::to_string(far.size() - 100) + " available");

    Bytes cut = msg31_body({}, {moment_block({"REF", 100, 16})});
    auto short_data = read_body(Bytes().append(std::span(cut.bytes()).first(68 + 28 + 10)));
    ASSERT_FALSE(short_data);
    EXPECT_EQ(short_data.error().display(), "unexpected EOF at offset 96: needed 200 bytes, 10 available");
}

// After an MSG_31 the walk resumes at the later of the declared end and the last byte decoded. A
// size of 0 keeps frame_len at 12 but resumes after the body. A size 50 halfwords past the frame
// skips 100 bytes, or fails with EOF when those bytes are missing.
TEST(Msg31Frame, WalkContinuesAtTheLargerOfDeclaredEndAndLastRead) {
    const Bytes body = msg31_body({}, {moment_block({"REF"})});
    const Bytes frame = msg31_frame(body);

    Bytes undersized = frame;
    undersized.put_u16(12, 0);  // message_size 0: still decoded
    undersized.append(testing::fixed_frame({2, 8}));
    auto walked = parse_messages(undersized);
    ASSERT_TRUE(walked) << walked.error().display();
    ASSERT_EQ(walked->size(), 2u);
    EXPECT_EQ((*walked)[0].frame_len, 12u);
    EXPECT_EQ((*walked)[1].offset, frame.size());

    Bytes oversized = frame;
    // (frame.size() - 12) / 2 is exact because the frame is even. Adding 50 declares 100 bytes
    // beyond the frame.
    oversized.put_u16(12, static_cast<std::uint16_t>((frame.size() - 12) / 2 + 50));
    oversized.zeros(100);
    oversized.append(testing::fixed_frame({2, 8}));
    walked = parse_messages(oversized);
    ASSERT_TRUE(walked) << walked.error().display();
    ASSERT_EQ(walked->size(), 2u);
    EXPECT_EQ((*walked)[1].offset, frame.size() + 100);

    Bytes declared_past_end = frame;
    declared_past_end.put_u16(12, static_cast<std::uint16_t>((frame.size() - 12) / 2 + 50));
    auto failed = parse_messages(declared_past_end);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().display(),
              "unexpected EOF at offset " + std::to_string(frame.size()) + ": needed 100 bytes, 0 available");
}

}  // namespace
}  // namespace vorlan::nexrad
