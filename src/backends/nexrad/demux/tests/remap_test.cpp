// The exact remap: accepted maps and every refusal with its text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "backends/nexrad/demux/remap.hpp"
#include "stream_builder.hpp"

namespace vorlan::nexrad::demux {
namespace {

// Builds a one-row, one-gate request with fill 0. These tests check only the encoding arithmetic,
// so the output shape is kept minimal.
MomentRequest request(MomentKind kind, std::uint8_t width, std::optional<TargetGrid> target) {
    return testing::make_request(kind, 1, 1, width, 0, target);
}

// Most REF cases share this source encoding: 8-bit words, scale 2, offset 66, as the refusal texts
// below print it.
const SourceEncoding REF8{true, 8, 2.0f, 66.0f};

// Each accepted map is raw_t = raw_s * multiplier + addend, where multiplier = target scale /
// source scale and addend = target offset - source offset * multiplier. For example, target (4,
// 132) over REF8 gives 4/2 = 2 and 132 - 66*2 = 0, and target (2, 70) gives 1 and 70 - 66 = 4. A
// uint8 request with no target takes the source as-is (1, 0). Matching -0 offsets also give an
// exact identity.
TEST(RemapFor, ExactMapsAreAccepted) {
    struct Case {
        MomentRequest request;
        SourceEncoding source;
        std::uint32_t multiplier;
        std::uint32_t addend;
    };
    const std::vector<Case> cases = {
        {request(MomentKind::Reflectivity, 8, std::nullopt), REF8, 1, 0},
        {request(MomentKind::Reflectivity, 16, TargetGrid{2.0f, 66.0f}), REF8, 1, 0},
        {request(MomentKind::Reflectivity, 16, TargetGrid{4.0f, 132.0f}), REF8, 2, 0},
        {request(MomentKind::Reflectivity, 16, TargetGrid{2.0f, 70.0f}), REF8, 1, 4},
        {request(MomentKind::Velocity, 16, TargetGrid{2.0f, -0.0f}), {true, 8, 2.0f, -0.0f}, 1, 0},
        {request(MomentKind::DifferentialReflectivity, 16, TargetGrid{32.0f, 418.0f}), {true, 16, 32.0f, 418.0f}, 1, 0},
    };
    for (const auto& c : cases) {
        auto remap = remap_for(c.request, c.source);
        // If a case is wrongly refused, the refusal text is printed.
        ASSERT_TRUE(remap) << remap.error().text;
        EXPECT_EQ(remap->multiplier, c.multiplier);
        EXPECT_EQ(remap->addend, c.addend);
    }
}

// Every refusal has kind MomentEncoding and a fixed text. Scale problems are reported before any
// map is formed, so a zero target scale never reaches a division. Overflow is the largest source
// code times the multiplier plus the addend. For REF8 into uint8 that is 255*2 + 0 = 510 or 255*1
// + 4 = 259, both above 255. For 16-bit PHI it is 1023*64 = 65472, above PHI's 1023. A fractional
// multiplier (0.5) or addend (0.5), or a negative addend (-132), is refused as lossy.
TEST(RemapFor, LossyOrOverflowingMapsAreRefusedWithTheirReason) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // This is the prefix shared by the REF8 refusals. It stops just before the digits of the
    // target width.
    const std::string head = "REF source (word_size=8, scale=2, offset=66) -> target (uint";
    struct Case {
        MomentRequest request;
        SourceEncoding source;
        std::string text;
    };
    const std::vector<Case> cases = {
        {request(MomentKind::Reflectivity, 16, std::nullopt), REF8,
         "REF is encoded at word_size=8 (scale=2, offset=66) but uint16 output was requested. Pass scale=/offset= "
         "to remap onto the target grid, or request uint8 to take the source encoding as-is."},
        {request(MomentKind::Reflectivity, 8, TargetGrid{4.0f, 132.0f}), REF8,
         head + "8, scale=4, offset=132) needs raw_t = raw_s * 2 + 0, whose widest value 510 overflows the uint8 REF "
                "grid (max 255)"},
        {request(MomentKind::Reflectivity, 16, TargetGrid{4.0f, 0.0f}), REF8,
         head + "16, scale=4, offset=0) needs raw_t = raw_s * 2 + -132, which is not an exact non-negative integer "
                "— the remap would be lossy"},
        {request(MomentKind::Reflectivity, 16, TargetGrid{1.0f, 33.0f}), REF8,
         head + "16, scale=1, offset=33) needs raw_t = raw_s * 0.5 + 0, which is not an exact integer >= 1 — the "
                "remap would be lossy"},
        {request(MomentKind::Reflectivity, 16, TargetGrid{2.0f, 66.5f}), REF8,
         head + "16, scale=2, offset=66.5) needs raw_t = raw_s * 1 + 0.5, which is not an exact non-negative "
                "integer — the remap would be lossy"},
        {request(MomentKind::Reflectivity, 8, TargetGrid{2.0f, 70.0f}), REF8,
         head + "8, scale=2, offset=70) needs raw_t = raw_s * 1 + 4, whose widest value 259 overflows the uint8 REF "
                "grid (max 255)"},
        {request(MomentKind::Reflectivity, 16, TargetGrid{0.0f, 0.0f}), REF8,
         "REF scale must be finite and non-zero (source=2, target=0)"},
        {request(MomentKind::Velocity, 16, TargetGrid{2.0f, 0.0f}), {true, 8, 0.0f, 1.0f},
         "VEL scale must be finite and non-zero (source=0, target=2)"},
        {request(MomentKind::Velocity, 16, TargetGrid{2.0f, 0.0f}), {true, 8, nan, 1.0f},
         "VEL scale must be finite and non-zero (source=NaN, target=2)"},
        {request(MomentKind::Velocity, 16, TargetGrid{-inf, 0.0f}), {true, 8, 2.0f, 1.0f},
         "VEL scale must be finite and non-zero (source=2, target=-inf)"},
        {request(MomentKind::DifferentialPhase, 16, TargetGrid{2.8361001f * 64, 128.0f}),
         {true, 16, 2.8361001f, 2.0f},
         "PHI source (word_size=16, scale=2.8361, offset=2) -> target (uint16, scale=181.5104, offset=128) needs "
         "raw_t = raw_s * 64 + 0, whose widest value 65472 overflows the uint16 PHI grid (max 1023)"},
    };
    for (const auto& c : cases) {
        auto remap = remap_for(c.request, c.source);
        // If a case is wrongly accepted, the output names the refusal that was expected.
        ASSERT_FALSE(remap) << c.text;
        EXPECT_EQ(remap.error().kind, ErrorKind::MomentEncoding);
        EXPECT_EQ(remap.error().text, c.text);
    }
}

// At width 8 every moment kind tops out at 255. At 16 bits, ZDR narrows to 2047 and PHI to 1023,
// while the two other kinds checked (REF and CFP) keep the full 65535.
TEST(MaxCode, NarrowsOnlySixteenBitZdrAndPhi) {
    for (MomentKind kind : ALL_MOMENT_KINDS) EXPECT_EQ(max_code(kind, 8), 255u);
    EXPECT_EQ(max_code(MomentKind::DifferentialReflectivity, 16), 2047u);
    EXPECT_EQ(max_code(MomentKind::DifferentialPhase, 16), 1023u);
    EXPECT_EQ(max_code(MomentKind::Reflectivity, 16), 65535u);
    EXPECT_EQ(max_code(MomentKind::ClutterFilterPower, 16), 65535u);
}

// The comparison is by bit pattern, not by float ==. So 0 and -0 offsets count as different
// encodings, and two identical quiet NaN scales count as the same.
TEST(SameEncoding, ComparesBitPatterns) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(same_encoding({true, 8, 2.0f, 66.0f}, {true, 8, 2.0f, 66.0f}));
    EXPECT_FALSE(same_encoding({true, 8, 2.0f, 0.0f}, {true, 8, 2.0f, -0.0f}));
    EXPECT_FALSE(same_encoding({true, 8, 2.0f, 66.0f}, {true, 16, 2.0f, 66.0f}));
    EXPECT_TRUE(same_encoding({true, 8, nan, 0.0f}, {true, 8, nan, 0.0f}));
}

}  // namespace
}  // namespace vorlan::nexrad::demux
