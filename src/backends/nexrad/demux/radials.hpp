// The MSG_31 radials of one message stream, as the demultiplexer reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "../../../errors.hpp"
#include "../../../util/charged_allocator.hpp"
#include "../decode/messages/msg31/moment_descriptor.hpp"
#include "../decode/moment_kind.hpp"

namespace vorlan::nexrad::demux {

// Unsupported: a stream with MSG_1 radials and no MSG_31 one.
RadarError legacy_only_error();

// What one MSG_31 radial offers a decode of one moment: its azimuth and that
// moment's block, which views the stream.
struct MomentOfRadial {
    float azimuth = 0.0f;
    std::optional<MomentDescriptor> block;
};

// Hands each MSG_31 radial of `stream`, in message order, to on_radial as it
// is walked, keeping none, until on_radial returns false. Result: the radials
// walked, or the errors of read_moment_blocks.
Result<std::uint64_t> walk_moment_blocks(std::span<const std::byte> stream, MomentKind kind,
                                         const std::function<bool(const MomentOfRadial&)>& on_radial);

// The MSG_31 radials of `stream` in message order, each as its moment
// `kind`, the list charged to `budget` as it grows. Only these few dozen
// bytes are kept per radial, never the walked messages, so a record holds
// less than its own size whatever messages it carries. Empty when there are
// none; Unsupported error when there are none but a MSG_1 is present (legacy
// input this path does not decode); a walk error as Decode.
Result<ChargedVector<MomentOfRadial>> read_moment_blocks(std::span<const std::byte> stream, MomentKind kind,
                                                         GridBudget& budget);

}  // namespace vorlan::nexrad::demux
