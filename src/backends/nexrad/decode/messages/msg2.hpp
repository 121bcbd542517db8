// MSG_2, the RDA status: the first sixty halfwords, kept as transmitted.
#pragma once

#include <array>
#include <cstdint>

#include "../../../common/byte_cursor.hpp"
#include "../error.hpp"

namespace vorlan::nexrad {

struct RdaStatus {
    std::uint16_t rda_status;
    std::uint16_t operability_status;
    std::uint16_t control_status;
    std::uint16_t aux_power_generator_state;
    std::uint16_t average_transmitter_power;
    std::uint16_t horizontal_reflectivity_calibration_correction;
    std::uint16_t data_transmission_enabled;
    std::uint16_t vcp_number;
    std::uint16_t rda_control_authorization;
    std::uint16_t rda_build_number;
    std::uint16_t operational_mode;
    std::uint16_t super_resolution_status;
    std::uint16_t clutter_mitigation_decision_status;
    std::uint16_t rda_scan_and_data_flags;  // bit 1 AVSET enabled, bit 3 EBC enabled
    std::uint16_t rda_alarm_summary;
    std::uint16_t command_acknowledgment;
    std::uint16_t channel_control_status;
    std::uint16_t spot_blanking_status;
    std::uint16_t bypass_map_generation_date;
    std::uint16_t bypass_map_generation_time;
    std::uint16_t clutter_filter_map_generation_date;
    std::uint16_t clutter_filter_map_generation_time;
    std::uint16_t vertical_reflectivity_calibration_correction;
    std::uint16_t transition_power_source_status;
    std::uint16_t rms_control_status;
    std::uint16_t performance_check_status;
    std::array<std::uint16_t, 14> alarm_codes;  // halfwords 27-40
    std::uint16_t signal_processing_options;
    std::array<std::uint16_t, 18> spares;       // halfwords 42-59
    std::uint16_t status_version;

    // Reads halfwords 1 to 60 from the cursor (120 bytes); later bytes are
    // left unread.
    static Result<RdaStatus, Level2Error> read(ByteCursor& cursor);
};

}  // namespace vorlan::nexrad
