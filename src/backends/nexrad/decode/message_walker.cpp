// The message walk. Each frame starts with a 12-byte transport header and a
// 16-byte message header; fixed frames are 2432 bytes, large frames
// (message_size 65535) size themselves in bytes, MSG_31 frames in halfwords.
#include "message_walker.hpp"

#include <algorithm>

namespace vorlan::nexrad {
namespace {

constexpr std::uint64_t TRANSPORT_HEADER_BYTES = 12;
constexpr std::uint64_t FRAME_HEADER_BYTES = 28;  // transport + message header
constexpr std::uint64_t FIXED_FRAME_BYTES = 2432;
// A message_size of 65535 marks a frame that states its size in bytes, through segment_count and
// segment_number.
constexpr std::uint16_t LARGE_MESSAGE_SIZE = 65535;
// Eight halfwords are the 16-byte message header itself.
constexpr std::uint16_t MIN_MESSAGE_HALFWORDS = 8;
constexpr std::uint64_t MESSAGE_HEADER_BYTES = 16;

// The cursor is a copy, and its reads are unchecked. This relies on run having seen at least 28
// bytes from the frame start, which covers the 12 transport bytes and the 16 header bytes read
// here.
MessageHeader read_header(ByteCursor cursor) {
    MessageHeader h{};
    h.message_size = cursor.read_be_unchecked<std::uint16_t>();
    h.channel = cursor.read_be_unchecked<std::uint8_t>();
    h.message_type = MessageType::classify(cursor.read_be_unchecked<std::uint8_t>());
    h.sequence_number = cursor.read_be_unchecked<std::uint16_t>();
    h.julian_date = cursor.read_be_unchecked<std::uint16_t>();
    h.milliseconds = cursor.read_be_unchecked<std::uint32_t>();
    h.segment_count = cursor.read_be_unchecked<std::uint16_t>();
    h.segment_number = cursor.read_be_unchecked<std::uint16_t>();
    return h;
}

// The two 16-bit fields are taken as the high and low halves of a byte count: count 1 and number
// 100 give 65,636 bytes.
std::uint64_t large_message_bytes(const MessageHeader& h) {
    return std::uint64_t{h.segment_count} * 65536 + h.segment_number;
}

// A message whose readers fail stays undecoded.
MessageBody decode_fixed_body(MessageTypeKind kind, std::span<const std::byte> payload) {
    // MSG_1 is read from the payload span and the others through the cursor. A failed read falls
    // through to Payload, which still points into the stream.
    ByteCursor cursor(payload);
    switch (kind) {
        case MessageTypeKind::Msg1:
            if (auto radial = Msg1Radial::read(payload)) return std::move(radial).value();
            break;
        case MessageTypeKind::Msg2:
            if (auto status = RdaStatus::read(cursor)) return *status;
            break;
        case MessageTypeKind::Msg5:
            if (auto vcp = VcpMessage::read(cursor)) return std::move(vcp).value();
            break;
        default:
            break;
    }
    return Payload{payload};
}

// Puts the segments of one fixed-frame message back together.
class Reassembly {
public:
    // The joined payloads once `header` is the last segment in sequence;
    // nothing for a segment that is stray, out of order or not the last.
    std::optional<std::vector<std::byte>> add(const MessageHeader& header, std::span<const std::byte> payload) {
        // A segment that does not match the count or sequence in progress drops the partial
        // message and is itself dropped, even when it is segment 1 of a new message.
        if (expected_count_ != 0 &&
            (header.segment_count != expected_count_ || header.sequence_number != sequence_)) {
            clear();
            return std::nullopt;
        }
        if (expected_count_ == 0) {
            // With nothing in progress, only segment 1 starts a message; any other segment is
            // ignored.
            if (header.segment_number != 1) return std::nullopt;
            expected_count_ = header.segment_count;
            next_number_ = 1;
            sequence_ = header.sequence_number;
            joined_.clear();
        }
        // A gap or a repeat clears everything: segments 1, 2 and then 4 leave nothing.
        if (header.segment_number != next_number_) {
            clear();
            return std::nullopt;
        }
        joined_.insert(joined_.end(), payload.begin(), payload.end());
        next_number_ = static_cast<std::uint16_t>(header.segment_number + 1);
        // The message is complete when the number reaches the count. With a count of 3, segments 1
        // and 2 give nothing and segment 3 gives the joined bytes.
        if (header.segment_number != expected_count_) return std::nullopt;
        std::vector<std::byte> message = std::move(joined_);
        clear();
        return message;
    }

private:
    void clear() {
        // Assigning an empty vector releases the buffer's capacity, which clear() would keep.
        joined_ = {};
        expected_count_ = 0;
        next_number_ = 0;
        sequence_ = 0;
    }

    std::vector<std::byte> joined_;
    std::uint16_t expected_count_ = 0;
    std::uint16_t next_number_ = 0;
    std::uint16_t sequence_ = 0;
};

class Walker {
public:
    Walker(std::span<const std::byte> stream, const MessageSink& sink) : stream_(stream), sink_(sink) {}

    Result<void, Level2Error> run() {
        std::uint64_t p = 0;
        // The walk stops when the sink asks it to or fewer than 28 bytes remain. A shorter
        // remainder is ignored without error.
        while (!stopped_ && stream_.size() - p >= FRAME_HEADER_BYTES) {
            ByteCursor at_header(stream_);
            (void)at_header.skip(p + TRANSPORT_HEADER_BYTES);
            const MessageHeader header = read_header(at_header);
            Result<std::uint64_t, Level2Error> next = p;
            // MSG_31 is tested first, so a MSG_31 whose size is 65535 still goes to msg31_frame
            // and not to large_frame.
            if (header.message_type.kind == MessageTypeKind::Msg31) {
                next = msg31_frame(p, header);
            } else if (header.message_size == LARGE_MESSAGE_SIZE) {
                next = large_frame(p, header);
            } else {
                next = fixed_frame(p, header);
            }
            if (!next) return std::move(next).error();
            p = *next;
        }
        return Ok{};
    }

private:
    void emit(ParsedMessage message) {
        // A false from the sink stops the walk after the current frame, and run still reports
        // success.
        if (!sink_(std::move(message))) stopped_ = true;
    }

    // Fails unless `length` bytes lie in the stream from `start`.
    Result<void, Level2Error> require(std::uint64_t start, std::uint64_t length) const {
        // The test compares length with size minus start, so start plus length cannot overflow.
        if (start <= stream_.size() && length <= stream_.size() - start) return Ok{};
        // Available is 0 when start already lies past the end.
        return Level2Error::unexpected_eof(start, length, start <= stream_.size() ? stream_.size() - start : 0);
    }

    std::span<const std::byte> view(std::uint64_t start, std::uint64_t length) const {
        // Callers call require first, so the subspan is in bounds.
        return stream_.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
    }

    Result<std::uint64_t, Level2Error> fixed_frame(std::uint64_t p, const MessageHeader& header) {
        const std::uint64_t payload_start = p + FRAME_HEADER_BYTES;
        const std::uint64_t fixed_payload_bytes = FIXED_FRAME_BYTES - FRAME_HEADER_BYTES;
        // A size under 8 halfwords, or a single segment, is read as one whole 2432-byte frame. A
        // size under 8 is skipped without being emitted but still moves the walk 2432 bytes.
        if (header.message_size < MIN_MESSAGE_HALFWORDS || header.segment_count <= 1) {
            VORLAN_TRY(require(payload_start, fixed_payload_bytes));
            if (header.message_size >= MIN_MESSAGE_HALFWORDS) {
                const auto payload = view(payload_start, fixed_payload_bytes);
                emit({decode_fixed_body(header.message_type.kind, payload), static_cast<std::size_t>(p),
                      FIXED_FRAME_BYTES, header});
            }
            return p + FIXED_FRAME_BYTES;
        }

        // A segment holds message_size halfwords less the 16-byte header: 1000 halfwords give 1984
        // bytes.
        const std::uint64_t segment_bytes = std::uint64_t{header.message_size} * 2 - MESSAGE_HEADER_BYTES;
        VORLAN_TRY(require(payload_start, segment_bytes));
        const std::uint64_t payload_end = payload_start + segment_bytes;
        const std::uint64_t frame_end = p + FIXED_FRAME_BYTES;
        // The rest of the fixed frame after a short segment must also be present.
        if (payload_end < frame_end) VORLAN_TRY(require(payload_end, frame_end - payload_end));

        if (auto joined = reassembly_.add(header, view(payload_start, segment_bytes)))
            VORLAN_TRY(add_reassembled(p, header, std::move(*joined)));
        // The next frame starts at whichever end is farther, so a segment longer than the fixed
        // frame pushes past 2432 bytes.
        return std::max(payload_end, frame_end);
    }

    // A joined MSG_2 or MSG_5 is decoded (its failure fails the walk); any
    // other joined message is kept as bytes. The body goes straight into the
    // list: no result wraps the message variant.
    Result<void, Level2Error> add_reassembled(std::uint64_t p, const MessageHeader& header,
                                              std::vector<std::byte> joined) {
        // A reassembled message carries the last segment's header and position, and a frame size
        // of 2432.
        const auto add = [&](MessageBody body) {
            emit({std::move(body), static_cast<std::size_t>(p), FIXED_FRAME_BYTES, header});
        };
        ByteCursor cursor(joined);
        if (header.message_type.kind == MessageTypeKind::Msg2) {
            // Here a decode failure fails the whole walk. A single-frame MSG_2 or MSG_5 that fails
            // is instead kept as Payload.
            VORLAN_TRY_ASSIGN(status, RdaStatus::read(cursor));
            add(status);
        } else if (header.message_type.kind == MessageTypeKind::Msg5) {
            VORLAN_TRY_ASSIGN(vcp, VcpMessage::read(cursor));
            add(std::move(vcp));
        } else {
            // Reassembled owns its bytes, because the joined buffer is not part of the stream.
            add(Reassembled{std::move(joined)});
        }
        return Ok{};
    }

    Result<std::uint64_t, Level2Error> large_frame(std::uint64_t p, const MessageHeader& header) {
        const std::uint64_t size = large_message_bytes(header);
        // A size under 16 bytes cannot hold the message header.
        if (size < MESSAGE_HEADER_BYTES) return Level2Error::malformed_header(p, REASON_MESSAGE_SIZE_TOO_SMALL);
        // The size counts the message header and payload but not the transport header: a size of
        // 16 gives a 28-byte frame with an empty payload.
        const std::uint64_t frame_bytes = TRANSPORT_HEADER_BYTES + size;
        VORLAN_TRY(require(p, frame_bytes));
        // Large frames are emitted as raw payload and are never decoded.
        emit({Payload{view(p + FRAME_HEADER_BYTES, size - MESSAGE_HEADER_BYTES)}, static_cast<std::size_t>(p),
              static_cast<std::size_t>(frame_bytes), header});
        return p + frame_bytes;
    }

    Result<std::uint64_t, Level2Error> msg31_frame(std::uint64_t p, const MessageHeader& header) {
        // The size is in halfwords unless it is 65535, in which case it is the byte count from the
        // segment fields.
        const std::uint64_t declared_bytes = header.message_size == LARGE_MESSAGE_SIZE
                                                 ? large_message_bytes(header)
                                                 : std::uint64_t{header.message_size} * 2;
        const std::uint64_t declared_end = p + TRANSPORT_HEADER_BYTES + declared_bytes;
        ByteCursor cursor(stream_);
        (void)cursor.skip(p + FRAME_HEADER_BYTES);
        // The radial is read from just past the frame header, and a failed read fails the walk.
        // The cursor's offset then marks where reading stopped.
        VORLAN_TRY_ASSIGN(radial, Msg31Radial::read(cursor));
        const std::uint64_t reached = cursor.offset();
        // Bytes the declaration claims beyond what the reader used must still be present.
        if (declared_end > reached) VORLAN_TRY(require(reached, declared_end - reached));
        // The reported frame size is the declared one, even when the reader went further.
        emit({std::move(radial), static_cast<std::size_t>(p), static_cast<std::size_t>(declared_end - p), header});
        // A radial that reads past its declared end moves the next frame to where reading stopped.
        return std::max(reached, declared_end);
    }

    std::span<const std::byte> stream_;
    const MessageSink& sink_;
    bool stopped_ = false;
    Reassembly reassembly_;
};

}  // namespace

MessageType MessageType::classify(std::uint8_t code) noexcept {
    switch (code) {
        case 1: return {MessageTypeKind::Msg1, code};
        case 2: return {MessageTypeKind::Msg2, code};
        case 5: return {MessageTypeKind::Msg5, code};
        case 15: return {MessageTypeKind::Msg15, code};
        case 18: return {MessageTypeKind::Msg18, code};
        case 31: return {MessageTypeKind::Msg31, code};
        // Unknown codes keep their raw value in the result.
        default: return {MessageTypeKind::Unknown, code};
    }
}

Result<void, Level2Error> walk_messages(std::span<const std::byte> stream, const MessageSink& sink) {
    return Walker(stream, sink).run();
}

Result<std::vector<ParsedMessage>, Level2Error> parse_messages(std::span<const std::byte> stream) {
    std::vector<ParsedMessage> messages;
    // The sink always returns true, so every message is kept. On an error the collected list is
    // dropped.
    VORLAN_TRY(walk_messages(stream, [&](ParsedMessage&& message) {
        messages.push_back(std::move(message));
        return true;
    }));
    return messages;
}

}  // namespace vorlan::nexrad
