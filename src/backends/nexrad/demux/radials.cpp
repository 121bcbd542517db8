// Picking the MSG_31 radials out of a walked stream.
#include "radials.hpp"

#include "../decode/message_walker.hpp"

namespace vorlan::nexrad::demux {

RadarError legacy_only_error() {
    return RadarError::unsupported(
        "this input carries legacy MSG_1 radials (pre-Build-12, before March 2012); the per-moment "
        "demultiplexer only supports MSG_31. Use vorlan.open_datatree() for these files.");
}

Result<std::uint64_t> walk_moment_blocks(std::span<const std::byte> stream, MomentKind kind,
                                         const std::function<bool(const MomentOfRadial&)>& on_radial) {
    std::uint64_t count = 0;
    bool has_legacy = false;
    auto walked = walk_messages(stream, [&](ParsedMessage&& message) {
        // Legacy presence is noted across every message, but it only matters when no MSG_31 turns
        // up.
        has_legacy = has_legacy || message.header.message_type.kind == MessageTypeKind::Msg1;
        const auto* radial = std::get_if<Msg31Radial>(&message.body);
        if (radial == nullptr) return true;
        // Counted before on_radial runs, so the radial on which the caller stops is included in
        // the result.
        ++count;
        // A radial without the requested moment is still counted and handed on, with an empty
        // block.
        return on_radial({radial->azimuth, radial->moments[index_of(kind)]});
    });
    if (!walked) return level2_decode_error(walked.error());
    // A stream mixing MSG_1 and MSG_31 radials is not refused; only one with no MSG_31 at all.
    if (count == 0 && has_legacy) return legacy_only_error();
    return count;
}

Result<ChargedVector<MomentOfRadial>> read_moment_blocks(std::span<const std::byte> stream, MomentKind kind,
                                                         GridBudget& budget) {
    auto radials = charged_vector<MomentOfRadial>(budget, "radials of a record");
    // Returning true walks the whole stream; each push grows the list through its budget-charged
    // allocator.
    VORLAN_TRY(walk_moment_blocks(stream, kind, [&](const MomentOfRadial& radial) {
        radials.push_back(radial);
        return true;
    }));
    return radials;
}

}  // namespace vorlan::nexrad::demux
