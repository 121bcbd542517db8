// A moment block: 28 bytes of encoding, then gate_count words of 8 or 16 bits.
// Ranges travel in metres, the threshold in tenths, the SNR in eighths of dB.
#include "moment_descriptor.hpp"

#include "../../field_reader.hpp"

namespace vorlan::nexrad {

Result<MomentDescriptor, Level2Error> MomentDescriptor::read(ByteCursor& cursor) {
    FieldReader in(cursor);
    in.skip(4);
    MomentDescriptor d{};
    d.gate_count = in.be<std::uint16_t>();
    const auto first_gate_m = in.be<std::uint16_t>();
    const auto gate_interval_m = in.be<std::uint16_t>();
    const auto threshold_tenths = in.be<std::uint16_t>();
    const auto snr_eighths = in.be<std::int16_t>();
    d.control_flags = in.be<std::uint8_t>();
    d.data_word_size = in.be<std::uint8_t>();
    d.scale = in.be<float>();
    d.offset = in.be<float>();
    VORLAN_TRY(in.status());
    if (d.data_word_size != 8 && d.data_word_size != 16) return Level2Error::malformed_header(0, REASON_DATA_WORD_SIZE);

    d.data = in.bytes(std::uint64_t{d.gate_count} * (d.data_word_size / 8));
    VORLAN_TRY(in.status());
    d.first_gate_km = static_cast<float>(first_gate_m) / 1000.0f;
    d.gate_interval_km = static_cast<float>(gate_interval_m) / 1000.0f;
    d.threshold = static_cast<float>(threshold_tenths) / 10.0f;
    d.snr_threshold = static_cast<float>(snr_eighths) * 0.125f;
    return d;
}

}  // namespace vorlan::nexrad
