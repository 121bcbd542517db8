// The message walk: frame rules, undecoded bodies and segment reassembly.
#include "backends/nexrad/decode/message_walker.hpp"

#include <gtest/gtest.h>

#include "byte_builder.hpp"

namespace vorlan::nexrad {
namespace {

using testing::Bytes;
using testing::fixed_frame;
using testing::FrameHeader;
using testing::segment_frame;

// Produces n bytes counting up from seed with wraparound at 256, so segments differ and their
// joined order can be checked.
Bytes payload_of(std::size_t n, std::uint8_t seed) {
    Bytes b;
    for (std::size_t i = 0; i < n; ++i) b.u8(static_cast<std::uint8_t>(seed + i));
    return b;
}

// 27 bytes cannot hold a 28-byte frame header. An all-zero frame declares message_size 0. Neither
// produces a message, and neither is an error.
TEST(ParseMessages, ShortTailsAndUndersizedFramesYieldNothing) {
    Bytes tail;
    tail.zeros(27);
    Bytes zero_frame;
    zero_frame.zeros(2432);
    for (const Bytes* stream : {&tail, &zero_frame}) {
        auto messages = parse_messages(*stream);
        ASSERT_TRUE(messages);
        EXPECT_TRUE(messages->empty());
    }
}

// A fixed frame needs all 2404 payload bytes after offset 28, even when it declares only 4
// halfwords. Cutting at 2332 bytes leaves 2304 of them, and cutting at 100 bytes leaves 72.
TEST(ParseMessages, FixedFrameCutShortNeedsTheWholePayload) {
    Bytes stream = fixed_frame({2});
    Bytes cut;
    cut.append(std::span(stream.bytes()).first(2332));
    auto messages = parse_messages(cut);
    ASSERT_FALSE(messages);
    EXPECT_EQ(messages.error().display(), "unexpected EOF at offset 28: needed 2404 bytes, 2304 available");

    Bytes undersized_cut = fixed_frame({2, 4});
    auto undersized = parse_messages(std::span(undersized_cut.bytes()).first(100));
    ASSERT_FALSE(undersized);
    EXPECT_EQ(undersized.error().display(), "unexpected EOF at offset 28: needed 2404 bytes, 72 available");
}

// Types 0 and 200 are both unknown. Each keeps its full 2404-byte payload undecoded at offsets 0
// and 2432, with frame_len 2432 regardless of the 8 halfwords declared.
TEST(ParseMessages, UnknownTypesKeepTheirPayload) {
    Bytes stream = fixed_frame({0, 8});
    stream.append(fixed_frame({200, 8}));
    auto messages = parse_messages(stream);
    ASSERT_TRUE(messages);
    ASSERT_EQ(messages->size(), 2u);
    const std::uint8_t codes[] = {0, 200};
    for (std::size_t i = 0; i < 2; ++i) {
        const ParsedMessage& m = (*messages)[i];
        EXPECT_EQ(m.header.message_type, (MessageType{MessageTypeKind::Unknown, codes[i]}));
        EXPECT_EQ(m.offset, i * 2432);
        EXPECT_EQ(m.frame_len, 2432u);
        ASSERT_TRUE(std::holds_alternative<Payload>(m.body));
        EXPECT_EQ(std::get<Payload>(m.body).bytes.size(), 2404u);
    }
}

// The declared 28 halfwords cover only 40 payload bytes, but the status decodes because the reader
// is given the whole 2404-byte fixed payload. Build number and mode sit at payload bytes 18 and
// 20.
TEST(ParseMessages, FixedFrameStatusDecodesFromTheFullPayload) {
    Bytes status;
    status.zeros(18).u16(1907).u16(2);  // build number, operational mode
    status.pad_to(40);
    auto messages = parse_messages(fixed_frame({2, 28}, status));
    ASSERT_TRUE(messages);
    ASSERT_EQ(messages->size(), 1u);
    const auto* decoded = std::get_if<RdaStatus>(&(*messages)[0].body);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->rda_build_number, 1907);
    EXPECT_EQ(decoded->operational_mode, 2);
}

// A pattern that declares 0 cuts fails the 1..32 check. In a fixed frame that failure leaves the
// body as Payload and the walk succeeds.
TEST(ParseMessages, FixedFramePatternThatFailsStaysUndecoded) {
    Bytes no_cuts;
    no_cuts.u16(100).u16(2).u16(21).u16(0);
    auto messages = parse_messages(fixed_frame({5}, no_cuts));
    ASSERT_TRUE(messages);
    ASSERT_EQ(messages->size(), 1u);
    EXPECT_TRUE(std::holds_alternative<Payload>((*messages)[0].body));
}

std::vector<std::size_t> produced_offsets(const std::vector<ParsedMessage>& messages) {
    std::vector<std::size_t> offsets;
    for (const auto& m : messages) offsets.push_back(m.offset);
    return offsets;
}

// Three segments with count 3 and sequence 9 produce one message, stored at the last segment's
// offset (2 * 2432) with that segment's number 3, and its body is the parts joined in order. The
// dropped cases show that a gap, a missing first segment, or a sequence or count that changes
// partway yields no message and no error.
TEST(ParseMessages, SegmentsJoinInOrderOnlyWhenCountAndSequenceAgree) {
    const Bytes parts[] = {payload_of(100, 1), payload_of(60, 2), payload_of(30, 3)};
    Bytes whole;
    for (int n = 1; n <= 3; ++n) whole.append(segment_frame(15, 3, static_cast<std::uint16_t>(n), 9, parts[n - 1]));
    auto messages = parse_messages(whole);
    ASSERT_TRUE(messages);
    ASSERT_EQ(produced_offsets(*messages), std::vector<std::size_t>{2 * 2432});
    Bytes joined;
    for (const Bytes& part : parts) joined.append(part);
    const auto* body = std::get_if<Reassembled>(&(*messages)[0].body);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->bytes, joined.bytes());
    EXPECT_EQ((*messages)[0].header.segment_number, 3);

    struct Case {
        const char* what;
        std::vector<std::array<std::uint16_t, 3>> segments;  // count, number, sequence
    } dropped[] = {
        {"gap", {{3, 1, 9}, {3, 3, 9}}},
        {"no first segment", {{3, 2, 9}, {3, 3, 9}}},
        {"sequence changes", {{2, 1, 7}, {2, 1, 8}, {2, 2, 8}}},
        {"count changes", {{3, 1, 9}, {2, 2, 9}, {3, 3, 9}}},
    };
    for (const Case& c : dropped) {
        Bytes stream;
        for (const auto& s : c.segments) stream.append(segment_frame(15, s[0], s[1], s[2], parts[0]));
        auto result = parse_messages(stream);
        ASSERT_TRUE(result) << c.what;
        EXPECT_TRUE(result->empty()) << c.what;
    }
}

// Two 50-byte segments join into a 100-byte pattern. Its 22-byte header plus one 46-byte cut ends
// at 68, and the second cut runs out at 100. Unlike a fixed frame, a failed pattern from joined
// segments returns an error and ends the walk.
TEST(ParseMessages, SegmentedPatternFailureEndsTheWalk) {
    Bytes pattern;
    pattern.u16(100).u16(2).u16(21).u16(3).zeros(14);  // 22-byte header, three cuts declared
    pattern.zeros(100 - pattern.size());
    Bytes stream = segment_frame(5, 2, 1, 4, std::span(pattern.bytes()).first(50));
    stream.append(segment_frame(5, 2, 2, 4, std::span(pattern.bytes()).subspan(50)));
    auto messages = parse_messages(stream);
    ASSERT_FALSE(messages);
    EXPECT_EQ(messages.error().display(), "unexpected EOF at offset 100: needed 2 bytes, 0 available");
}

// A message_size of 65535 makes the size come from the two segment words. Here 0 and 3016 give
// 3016 bytes, so frame_len is 12 + 3016 = 3028 and the payload is 3016 - 16 = 3000. A size under
// 16 is malformed, and a cut stream fails at the frame's own offset 0.
TEST(ParseMessages, LargeMessagesAreSizedInBytesAndKeptUndecoded) {
    Bytes stream = testing::frame_header({5, 65535, 0, 3016});
    stream.zeros(3016 - 16);
    auto messages = parse_messages(stream);
    ASSERT_TRUE(messages);
    ASSERT_EQ(messages->size(), 1u);
    EXPECT_EQ((*messages)[0].frame_len, 3028u);
    EXPECT_EQ(std::get<Payload>((*messages)[0].body).bytes.size(), 3000u);

    auto tiny = parse_messages(testing::frame_header({15, 65535, 0, 10}));
    ASSERT_FALSE(tiny);
    EXPECT_EQ(tiny.error().display(),
              "malformed header at offset 0: declared message_size smaller than the 16-byte Table II header");

    auto cut = parse_messages(std::span(stream.bytes()).first(3000));
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().display(), "unexpected EOF at offset 0: needed 3028 bytes, 3000 available");
}

}  // namespace
}  // namespace vorlan::nexrad
