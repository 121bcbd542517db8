// "VOL": 44 bytes, 52 when the declared length says the ZDR bias is there.
#include "volume_block.hpp"

#include "../../field_reader.hpp"

namespace vorlan::nexrad {
namespace {

// A declared length of 52 or more adds 8 bytes beyond the 44-byte base: the 2-byte bias and 6
// skipped bytes.
constexpr std::uint16_t LENGTH_WITH_ZDR_BIAS = 52;

}  // namespace

Result<VolumeBlock, Level2Error> VolumeBlock::read(ByteCursor& cursor) {
    FieldReader in(cursor);
    VolumeBlock b{};
    b.lrtup = in.be<std::uint16_t>();
    b.version_major = in.be<std::uint8_t>();
    b.version_minor = in.be<std::uint8_t>();
    b.latitude = in.be<float>();
    b.longitude = in.be<float>();
    b.site_height = in.be<std::int16_t>();
    b.feedhorn_height = in.be<std::uint16_t>();
    b.calibration_constant = in.be<float>();
    b.horizontal_tx_power = in.be<float>();
    b.vertical_tx_power = in.be<float>();
    b.system_zdr = in.be<float>();
    b.initial_system_phase = in.be<float>();
    b.vcp_number = in.be<std::uint16_t>();
    b.processing_status = in.be<std::uint16_t>();
    // One status check covers the whole run of reads above, so a block cut short fails here before
    // its optional tail is tried.
    VORLAN_TRY(in.status());
    if (b.lrtup >= LENGTH_WITH_ZDR_BIAS) {
        b.zdr_bias_estimate = in.be<std::uint16_t>();
        in.skip(6);
        VORLAN_TRY(in.status());
    }
    return b;
}

}  // namespace vorlan::nexrad
