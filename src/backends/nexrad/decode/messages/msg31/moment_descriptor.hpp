// A MSG_31 moment block ("REF", "VEL", "SW ", "ZDR", "PHI", "RHO", "CFP"):
// its encoding and a view of its gate words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "../../../../common/byte_cursor.hpp"
#include "../../error.hpp"

namespace vorlan::nexrad {

// `data` views the message stream and lives no longer than it.
struct MomentDescriptor {
    std::span<const std::byte> data;  // gate words; 16-bit ones big-endian
    float first_gate_km;
    float gate_interval_km;
    float threshold;
    float snr_threshold;  // dB
    float scale;          // physical = (raw - offset) / scale
    float offset;
    std::uint16_t gate_count;
    std::uint8_t control_flags;
    std::uint8_t data_word_size;  // bits per gate: 8 or 16

    // The cursor stands after the block's type and name; on return it stands
    // after the gate words. A word size other than 8 or 16 fails with
    // MalformedHeader at offset 0.
    static Result<MomentDescriptor, Level2Error> read(ByteCursor& cursor);
};

}  // namespace vorlan::nexrad
