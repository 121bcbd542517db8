// MSG_2 and MSG_5 readers over a payload or joined segments.
#include "backends/nexrad/decode/messages/msg2.hpp"
#include "backends/nexrad/decode/messages/msg5.hpp"

#include <gtest/gtest.h>

#include "byte_builder.hpp"

namespace vorlan::nexrad {
namespace {

using testing::Bytes;

// Builds the 22-byte pattern header: five halfwords, four bytes and four more halfwords. It is
// followed by cut_bytes bytes counting up from 0, which cuts split into 46-byte records.
Bytes pattern(std::uint16_t cuts, std::size_t cut_bytes) {
    Bytes b;
    b.u16(0x0100).u16(2).u16(212).u16(cuts).u8(1).u8(3).u8(2).u8(4).u16(0).u16(0).u16(0x6000).u16(0x0021).u16(0);
    for (std::size_t i = 0; i < cut_bytes; ++i) b.u8(static_cast<std::uint8_t>(i));
    return b;
}

// Each halfword holds its own 1-based position, so build number 10 is the tenth halfword at byte
// 18. Reading consumes exactly 60 halfwords (120 bytes), leaving the 61st. With 119 bytes the last
// halfword at 118 has only 1 byte.
TEST(RdaStatus, SixtyHalfwordsNeeded) {
    Bytes full;
    for (std::uint16_t i = 1; i <= 61; ++i) full.u16(i);
    ByteCursor cursor(full);
    auto status = RdaStatus::read(cursor);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->rda_build_number, 10);
    EXPECT_EQ(status->rda_scan_and_data_flags, 14);
    EXPECT_EQ(status->alarm_codes[13], 40);
    EXPECT_EQ(status->spares[0], 42);
    EXPECT_EQ(status->status_version, 60);
    EXPECT_EQ(cursor.offset(), 120u);

    ByteCursor short_cursor(std::span(full.bytes()).first(119));
    auto short_status = RdaStatus::read(short_cursor);
    ASSERT_FALSE(short_status);
    EXPECT_EQ(short_status.error().display(), "unexpected EOF at offset 118: needed 2 bytes, 1 available");
}

// The second cut starts at byte 46, so its first halfword is 0x2e2f. Its last halfword, bytes 90
// and 91, is the reserved 0x5a5b. The cursor stops at 22 + 2 * 46.
TEST(VcpMessage, HeaderAndCutsAsTransmitted) {
    Bytes body = pattern(2, 92);
    ByteCursor cursor(body);
    auto vcp = VcpMessage::read(cursor);
    ASSERT_TRUE(vcp) << vcp.error().display();
    EXPECT_EQ(vcp->pattern_number, 212);
    EXPECT_EQ(vcp->velocity_resolution, 2);
    EXPECT_EQ(vcp->pulse_width, 4);
    EXPECT_EQ(vcp->vcp_sequencing, 0x6000);
    EXPECT_EQ(vcp->vcp_supplemental, 0x0021);
    ASSERT_EQ(vcp->cuts.size(), 2u);
    EXPECT_EQ(vcp->cuts[0].elevation_angle, 0x0001);
    EXPECT_EQ(vcp->cuts[0].super_resolution_control, 4);
    EXPECT_EQ(vcp->cuts[1].elevation_angle, 0x2e2f);
    EXPECT_EQ(vcp->cuts[1].reserved, 0x5a5b);
    EXPECT_EQ(cursor.offset(), 22u + 92u);
}

// Counts 0 and 33 are rejected at offset 0 before any cut is read, even with enough bytes for 33
// cuts. Count 32 consumes 22 + 32 * 46 = 1494 bytes.
TEST(VcpMessage, CutCountOutsideOneToThirtyTwo) {
    for (std::uint16_t count : {0, 33}) {
        Bytes body = pattern(count, 46 * 33);
        ByteCursor cursor(body);
        auto vcp = VcpMessage::read(cursor);
        ASSERT_FALSE(vcp);
        EXPECT_EQ(vcp.error().display(), "malformed header at offset 0: MSG_5 number_of_elevation_cuts outside ICD 1..32");
    }
    Bytes most = pattern(32, 46 * 32);
    ByteCursor cursor(most);
    EXPECT_TRUE(VcpMessage::read(cursor));
    EXPECT_EQ(cursor.offset(), 1494u);
}

}  // namespace
}  // namespace vorlan::nexrad
