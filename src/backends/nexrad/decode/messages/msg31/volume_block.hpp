// The MSG_31 "VOL" block: site position and system constants.
#pragma once

#include <cstdint>
#include <optional>

#include "../../../../common/byte_cursor.hpp"
#include "../../error.hpp"

namespace vorlan::nexrad {

struct VolumeBlock {
    std::uint16_t lrtup;  // declared length in bytes
    std::uint8_t version_major;
    std::uint8_t version_minor;
    float latitude;   // degrees
    float longitude;  // degrees
    std::int16_t site_height;       // metres above mean sea level
    std::uint16_t feedhorn_height;  // metres above ground
    float calibration_constant;     // dBZ
    float horizontal_tx_power;      // kW
    float vertical_tx_power;        // kW
    float system_zdr;               // dB
    float initial_system_phase;     // degrees
    std::uint16_t vcp_number;
    std::uint16_t processing_status;
    std::optional<std::uint16_t> zdr_bias_estimate;  // only when lrtup >= 52

    // The cursor stands after the block's type and name; reads 40 more bytes,
    // or 48 when lrtup is 52 or more.
    static Result<VolumeBlock, Level2Error> read(ByteCursor& cursor);
};

}  // namespace vorlan::nexrad
