// MSG_2: sixty halfwords in payload order.
#include "msg2.hpp"

#include "../field_reader.hpp"

namespace vorlan::nexrad {

// One FieldReader reads the sixty halfwords big-endian in field order: 26 single fields, 14 alarm
// codes, one option word, 18 spares and the version. That makes 60 halfwords, or 120 bytes.
Result<RdaStatus, Level2Error> RdaStatus::read(ByteCursor& cursor) {
    FieldReader in(cursor);
    RdaStatus s{};
    s.rda_status = in.be<std::uint16_t>();
    s.operability_status = in.be<std::uint16_t>();
    s.control_status = in.be<std::uint16_t>();
    s.aux_power_generator_state = in.be<std::uint16_t>();
    s.average_transmitter_power = in.be<std::uint16_t>();
    s.horizontal_reflectivity_calibration_correction = in.be<std::uint16_t>();
    s.data_transmission_enabled = in.be<std::uint16_t>();
    s.vcp_number = in.be<std::uint16_t>();
    s.rda_control_authorization = in.be<std::uint16_t>();
    s.rda_build_number = in.be<std::uint16_t>();
    s.operational_mode = in.be<std::uint16_t>();
    s.super_resolution_status = in.be<std::uint16_t>();
    s.clutter_mitigation_decision_status = in.be<std::uint16_t>();
    s.rda_scan_and_data_flags = in.be<std::uint16_t>();
    s.rda_alarm_summary = in.be<std::uint16_t>();
    s.command_acknowledgment = in.be<std::uint16_t>();
    s.channel_control_status = in.be<std::uint16_t>();
    s.spot_blanking_status = in.be<std::uint16_t>();
    s.bypass_map_generation_date = in.be<std::uint16_t>();
    s.bypass_map_generation_time = in.be<std::uint16_t>();
    s.clutter_filter_map_generation_date = in.be<std::uint16_t>();
    s.clutter_filter_map_generation_time = in.be<std::uint16_t>();
    s.vertical_reflectivity_calibration_correction = in.be<std::uint16_t>();
    s.transition_power_source_status = in.be<std::uint16_t>();
    s.rms_control_status = in.be<std::uint16_t>();
    s.performance_check_status = in.be<std::uint16_t>();
    // The alarm codes fill halfwords 27 to 40 in array order.
    for (auto& code : s.alarm_codes) code = in.be<std::uint16_t>();
    s.signal_processing_options = in.be<std::uint16_t>();
    // The spares are halfwords 42 to 59, which leaves status_version as the sixtieth.
    for (auto& spare : s.spares) spare = in.be<std::uint16_t>();
    s.status_version = in.be<std::uint16_t>();
    // A cursor with fewer than 120 bytes left fails here with the reader's error, and no partly
    // filled status is returned.
    VORLAN_TRY(in.status());
    return s;
}

}  // namespace vorlan::nexrad
