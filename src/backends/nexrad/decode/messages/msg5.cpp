// MSG_5: a 22-byte pattern header, then 46 bytes per elevation cut.
#include "msg5.hpp"

#include "../field_reader.hpp"

namespace vorlan::nexrad {
namespace {

// Counts outside 1 to 32 are refused before any cut is read, which also caps the reserve below at
// 32 cuts.
constexpr std::uint16_t MAX_ELEVATION_CUTS = 32;

}  // namespace

// Fields are read in wire order, all big-endian: four single bytes and 21 halfwords make 46 bytes,
// and one status check after the last read covers them all.
Result<ElevationCut, Level2Error> ElevationCut::read(ByteCursor& cursor) {
    FieldReader in(cursor);
    ElevationCut c{};
    c.elevation_angle = in.be<std::uint16_t>();
    c.channel_configuration = in.be<std::uint8_t>();
    c.waveform_type = in.be<std::uint8_t>();
    c.super_resolution_control = in.be<std::uint8_t>();
    c.surveillance_prf_number = in.be<std::uint8_t>();
    c.surveillance_prf_pulse_count = in.be<std::uint16_t>();
    c.azimuth_rate = in.be<std::uint16_t>();
    c.reflectivity_threshold = in.be<std::uint16_t>();
    c.velocity_threshold = in.be<std::uint16_t>();
    c.spectrum_width_threshold = in.be<std::uint16_t>();
    c.differential_reflectivity_threshold = in.be<std::uint16_t>();
    c.differential_phase_threshold = in.be<std::uint16_t>();
    c.correlation_coefficient_threshold = in.be<std::uint16_t>();
    c.sector1_edge_angle = in.be<std::uint16_t>();
    c.sector1_doppler_prf_number = in.be<std::uint16_t>();
    c.sector1_doppler_prf_pulse_count = in.be<std::uint16_t>();
    c.supplemental_data = in.be<std::uint16_t>();
    c.sector2_edge_angle = in.be<std::uint16_t>();
    c.sector2_doppler_prf_number = in.be<std::uint16_t>();
    c.sector2_doppler_prf_pulse_count = in.be<std::uint16_t>();
    c.ebc_angle = in.be<std::uint16_t>();
    c.sector3_edge_angle = in.be<std::uint16_t>();
    c.sector3_doppler_prf_number = in.be<std::uint16_t>();
    c.sector3_doppler_prf_pulse_count = in.be<std::uint16_t>();
    c.reserved = in.be<std::uint16_t>();
    VORLAN_TRY(in.status());
    return c;
}

// The header takes 22 bytes: four halfwords, four single bytes, two skipped halfwords, two kept
// halfwords and a final skipped halfword.
Result<VcpMessage, Level2Error> VcpMessage::read(ByteCursor& cursor) {
    FieldReader in(cursor);
    VcpMessage v{};
    v.message_size = in.be<std::uint16_t>();
    v.pattern_type = in.be<std::uint16_t>();
    v.pattern_number = in.be<std::uint16_t>();
    v.number_of_elevation_cuts = in.be<std::uint16_t>();
    v.version = in.be<std::uint8_t>();
    v.clutter_map_group = in.be<std::uint8_t>();
    v.velocity_resolution = in.be<std::uint8_t>();
    v.pulse_width = in.be<std::uint8_t>();
    in.skip(2);
    in.skip(2);
    v.vcp_sequencing = in.be<std::uint16_t>();
    v.vcp_supplemental = in.be<std::uint16_t>();
    in.skip(2);
    VORLAN_TRY(in.status());
    if (v.number_of_elevation_cuts == 0 || v.number_of_elevation_cuts > MAX_ELEVATION_CUTS) {
        // The error carries offset 0 rather than a position in the stream.
        return Level2Error::malformed_header(0, REASON_ELEVATION_CUT_COUNT);
    }
    v.cuts.reserve(v.number_of_elevation_cuts);
    for (std::uint16_t i = 0; i < v.number_of_elevation_cuts; ++i) {
        // Cuts follow the header on the same cursor, so 14 cuts span 22 + 14 * 46 = 666 bytes in
        // all. The first cut that fails ends the read, and no partial pattern is returned.
        VORLAN_TRY_ASSIGN(cut, ElevationCut::read(cursor));
        v.cuts.push_back(cut);
    }
    return v;
}

}  // namespace vorlan::nexrad
