// "ELV": 12 bytes; the attenuation travels in thousandths of dB/km.
#include "elevation_block.hpp"

#include "../../field_reader.hpp"

namespace vorlan::nexrad {

Result<ElevationBlock, Level2Error> ElevationBlock::read(ByteCursor& cursor) {
    FieldReader in(cursor);
    ElevationBlock b{};
    b.lrtup = in.be<std::uint16_t>();
    b.atmospheric_attenuation = static_cast<float>(in.be<std::int16_t>()) / 1000.0f;
    b.calibration_constant = in.be<float>();
    VORLAN_TRY(in.status());
    return b;
}

}  // namespace vorlan::nexrad
