// The MSG_31 radials of one message stream, as the demultiplexer reads them.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "../../../errors.hpp"
#include "../decode/message_walker.hpp"

namespace vorlan::nexrad::demux {

// Unsupported: a stream with MSG_1 radials and no MSG_31 one.
RadarError legacy_only_error();

// The MSG_31 bodies of `messages`, in message order, pointing into it. Empty
// when there are none; Unsupported error when there are none but a MSG_1 is
// present (legacy input this path does not decode).
Result<std::vector<const Msg31Radial*>> collect_msg31_radials(const std::vector<ParsedMessage>& messages);

// A walked stream and its MSG_31 radials. `radials` point into `messages`
// (whose elements stay put when the value moves); both view the stream.
struct StreamRadials {
    std::vector<ParsedMessage> messages;
    std::vector<const Msg31Radial*> radials;
};

// parse_messages (its error as Decode) then collect_msg31_radials.
Result<StreamRadials> read_msg31_radials(std::span<const std::byte> stream);

// The azimuth of each radial, in order.
std::vector<float> radial_azimuths(std::span<const Msg31Radial* const> radials);

}  // namespace vorlan::nexrad::demux
