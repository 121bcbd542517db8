// The MSG_31 "ELV" block.
#pragma once

#include <cstdint>

#include "../../../../common/byte_cursor.hpp"
#include "../../error.hpp"

namespace vorlan::nexrad {

struct ElevationBlock {
    std::uint16_t lrtup;
    float atmospheric_attenuation;  // dB/km (transmitted in thousandths)
    float calibration_constant;     // dBZ

    // The cursor stands after the block's type and name; reads 8 more bytes.
    static Result<ElevationBlock, Level2Error> read(ByteCursor& cursor);
};

}  // namespace vorlan::nexrad
