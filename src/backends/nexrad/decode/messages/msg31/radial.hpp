// MSG_31, the generic-format digital radar data message: a data header and
// the blocks its pointer table leads to.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "../../../../common/byte_cursor.hpp"
#include "../../error.hpp"
#include "../../moment_kind.hpp"
#include "elevation_block.hpp"
#include "moment_descriptor.hpp"
#include "radial_block.hpp"
#include "volume_block.hpp"

namespace vorlan::nexrad {

// Moment data are views into the message stream: a Msg31Radial lives no
// longer than the stream it was read from.
struct Msg31Radial {
    std::array<std::byte, 4> station_id;
    std::uint32_t collection_ms;  // after midnight UTC
    std::uint16_t julian_date;    // day 1 = 1970-01-01
    std::uint16_t azimuth_number;
    float azimuth;  // degrees
    std::uint8_t compression_indicator;
    std::uint16_t radial_length;
    std::uint8_t azimuth_spacing;  // 1 = 0.5 degree, 2 = 1 degree
    std::uint8_t radial_status;
    std::uint8_t elevation_number;
    std::uint8_t cut_sector_number;
    float elevation;  // degrees
    std::uint8_t spot_blanking_status;
    std::uint8_t azimuth_indexing_mode;
    std::uint16_t block_count;
    std::array<std::uint32_t, 10> block_pointers;  // from the data header's first byte; 0 = none
    bool has_tenth_pointer;
    std::array<std::optional<MomentDescriptor>, MOMENT_KIND_COUNT> moments;  // by MomentKind
    std::optional<VolumeBlock> volume_block;
    std::optional<ElevationBlock> elevation_block;
    std::optional<RadialBlock> radial_block;

    // The cursor runs over the whole message stream and stands at the data
    // header; every read is checked against the stream's end. Blocks are read
    // in ascending pointer order and never backwards; on return the cursor
    // stands after the last byte read.
    static Result<Msg31Radial, Level2Error> read(ByteCursor& cursor);
};

// Whether the pointer table has a tenth entry: not when the smallest non-zero
// of the first nine pointers is 68 (the first block right after a nine-entry
// table).
bool has_tenth_block_pointer(std::span<const std::uint32_t, 9> first_nine) noexcept;

}  // namespace vorlan::nexrad
