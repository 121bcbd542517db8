// The MSG_31 "RAD" block: unambiguous range, noise, Nyquist velocity.
#pragma once

#include <cstdint>
#include <optional>

#include "../../../../common/byte_cursor.hpp"
#include "../../error.hpp"

namespace vorlan::nexrad {

struct ChannelCalibration {
    float calibration_h;  // dBZ
    float calibration_v;  // dBZ
};

struct RadialBlock {
    std::uint16_t lrtup;
    float unambiguous_range_km;  // transmitted in tenths
    float noise_level_h;         // dBm
    float noise_level_v;         // dBm
    float nyquist_velocity;      // m/s, transmitted in hundredths
    std::uint16_t radial_flags;
    std::optional<ChannelCalibration> calibration;  // only when lrtup >= 28

    // The cursor stands after the block's type and name; reads 16 more bytes,
    // or 24 when lrtup is 28 or more.
    static Result<RadialBlock, Level2Error> read(ByteCursor& cursor);
};

}  // namespace vorlan::nexrad
