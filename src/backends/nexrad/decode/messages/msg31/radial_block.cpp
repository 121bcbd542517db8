// "RAD": 20 bytes, 28 when the declared length carries the channel
// calibration pair. Range travels in tenths of km, Nyquist in cm/s.
#include "radial_block.hpp"

#include "../../field_reader.hpp"

namespace vorlan::nexrad {
namespace {

constexpr std::uint16_t LENGTH_WITH_CALIBRATION = 28;

}  // namespace

Result<RadialBlock, Level2Error> RadialBlock::read(ByteCursor& cursor) {
    FieldReader in(cursor);
    RadialBlock b{};
    b.lrtup = in.be<std::uint16_t>();
    b.unambiguous_range_km = static_cast<float>(in.be<std::int16_t>()) / 10.0f;
    b.noise_level_h = in.be<float>();
    b.noise_level_v = in.be<float>();
    b.nyquist_velocity = static_cast<float>(in.be<std::int16_t>()) / 100.0f;
    b.radial_flags = in.be<std::uint16_t>();
    VORLAN_TRY(in.status());
    if (b.lrtup >= LENGTH_WITH_CALIBRATION) {
        ChannelCalibration calibration{};
        calibration.calibration_h = in.be<float>();
        calibration.calibration_v = in.be<float>();
        VORLAN_TRY(in.status());
        b.calibration = calibration;
    }
    return b;
}

}  // namespace vorlan::nexrad
