// Walks one message stream (a decompressed LDM record or an uncompressed
// archive's stream) into its messages, decoding MSG_1, MSG_2, MSG_5 and
// MSG_31 bodies and putting segmented messages back together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <variant>
#include <vector>

#include "error.hpp"
#include "messages/msg1.hpp"
#include "messages/msg2.hpp"
#include "messages/msg5.hpp"
#include "messages/msg31/radial.hpp"

namespace vorlan::nexrad {

enum class MessageTypeKind : std::uint8_t { Msg1, Msg2, Msg5, Msg15, Msg18, Msg31, Unknown };

// The classified type byte; `code` is the byte itself (what Unknown carries).
struct MessageType {
    MessageTypeKind kind;
    std::uint8_t code;

    static MessageType classify(std::uint8_t code) noexcept;
    friend bool operator==(const MessageType&, const MessageType&) = default;
};

struct MessageHeader {
    std::uint16_t message_size;  // halfwords, header included; 65535 = large message
    std::uint8_t channel;
    MessageType message_type;
    std::uint16_t sequence_number;
    std::uint16_t julian_date;
    std::uint32_t milliseconds;
    std::uint16_t segment_count;
    std::uint16_t segment_number;
};

// An undecoded message: a view of its payload in the stream.
struct Payload {
    std::span<const std::byte> bytes;
};

// The joined payloads of a completed segmented message of another type than
// MSG_2 and MSG_5.
struct Reassembled {
    std::vector<std::byte> bytes;
};

using MessageBody = std::variant<Payload, Msg1Radial, Msg31Radial, RdaStatus, VcpMessage, Reassembled>;

// May view the stream: lives no longer than it.
struct ParsedMessage {
    MessageBody body;
    std::size_t offset;     // frame's first byte in the stream
    std::size_t frame_len;  // as declared
    MessageHeader header;
};

// The messages of the stream in stream order. Fails with UnexpectedEof or
// MalformedHeader (positions in the stream, or in the joined bytes of a
// segmented MSG_2 / MSG_5); no partial list.
Result<std::vector<ParsedMessage>, Level2Error> parse_messages(std::span<const std::byte> stream);

// Takes each message of the walk, in stream order; false stops the walk.
using MessageSink = std::function<bool(ParsedMessage&&)>;

// The walk of parse_messages, each message handed to `sink` as it is read so
// that no list of them is held. Fails as parse_messages does, on the frames
// before a stop only.
Result<void, Level2Error> walk_messages(std::span<const std::byte> stream, const MessageSink& sink);

}  // namespace vorlan::nexrad
