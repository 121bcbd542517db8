// Picking the MSG_31 radials out of a walked stream.
#include "radials.hpp"

#include <algorithm>
#include <utility>

namespace vorlan::nexrad::demux {

RadarError legacy_only_error() {
    return RadarError::unsupported(
        "this input carries legacy MSG_1 radials (pre-Build-12, before March 2012); the per-moment "
        "demultiplexer only supports MSG_31. Use vorlan.open_datatree() for these files.");
}

Result<std::vector<const Msg31Radial*>> collect_msg31_radials(const std::vector<ParsedMessage>& messages) {
    std::vector<const Msg31Radial*> radials;
    radials.reserve(messages.size());
    for (const auto& message : messages)
        if (const auto* radial = std::get_if<Msg31Radial>(&message.body)) radials.push_back(radial);
    if (!radials.empty()) return radials;
    const bool has_legacy = std::any_of(messages.begin(), messages.end(), [](const ParsedMessage& message) {
        return message.header.message_type.kind == MessageTypeKind::Msg1;
    });
    if (has_legacy) return legacy_only_error();
    return radials;
}

Result<StreamRadials> read_msg31_radials(std::span<const std::byte> stream) {
    auto messages = parse_messages(stream);
    if (!messages) return level2_decode_error(messages.error());
    StreamRadials walked{std::move(messages).value(), {}};
    VORLAN_TRY_ASSIGN(radials, collect_msg31_radials(walked.messages));
    walked.radials = std::move(radials);
    return walked;
}

std::vector<float> radial_azimuths(std::span<const Msg31Radial* const> radials) {
    std::vector<float> azimuths;
    azimuths.reserve(radials.size());
    for (const auto* radial : radials) azimuths.push_back(radial->azimuth);
    return azimuths;
}

}  // namespace vorlan::nexrad::demux
