// MSG_5, the volume coverage pattern: a 22-byte header and one 46-byte
// description per elevation cut, every field kept as transmitted.
#pragma once

#include <cstdint>
#include <vector>

#include "../../../common/byte_cursor.hpp"
#include "../error.hpp"

namespace vorlan::nexrad {

struct ElevationCut {
    std::uint16_t elevation_angle;  // 180/32768 degree units
    std::uint8_t channel_configuration;
    std::uint8_t waveform_type;
    std::uint8_t super_resolution_control;
    std::uint8_t surveillance_prf_number;
    std::uint16_t surveillance_prf_pulse_count;
    std::uint16_t azimuth_rate;
    std::uint16_t reflectivity_threshold;
    std::uint16_t velocity_threshold;
    std::uint16_t spectrum_width_threshold;
    std::uint16_t differential_reflectivity_threshold;
    std::uint16_t differential_phase_threshold;
    std::uint16_t correlation_coefficient_threshold;
    std::uint16_t sector1_edge_angle;
    std::uint16_t sector1_doppler_prf_number;
    std::uint16_t sector1_doppler_prf_pulse_count;
    std::uint16_t supplemental_data;
    std::uint16_t sector2_edge_angle;
    std::uint16_t sector2_doppler_prf_number;
    std::uint16_t sector2_doppler_prf_pulse_count;
    std::uint16_t ebc_angle;
    std::uint16_t sector3_edge_angle;
    std::uint16_t sector3_doppler_prf_number;
    std::uint16_t sector3_doppler_prf_pulse_count;
    std::uint16_t reserved;

    // Reads one 46-byte cut.
    static Result<ElevationCut, Level2Error> read(ByteCursor& cursor);
};

struct VcpMessage {
    std::uint16_t message_size;  // halfwords
    std::uint16_t pattern_type;
    std::uint16_t pattern_number;
    std::uint16_t number_of_elevation_cuts;
    std::uint8_t version;
    std::uint8_t clutter_map_group;
    std::uint8_t velocity_resolution;  // 2 = 0.5 m/s, 4 = 1.0 m/s
    std::uint8_t pulse_width;          // 2 = short, 4 = long
    std::uint16_t vcp_sequencing;
    std::uint16_t vcp_supplemental;
    std::vector<ElevationCut> cuts;

    // Reads the header and then exactly number_of_elevation_cuts cuts; a
    // count of 0 or above 32 fails with MalformedHeader at offset 0.
    static Result<VcpMessage, Level2Error> read(ByteCursor& cursor);
};

}  // namespace vorlan::nexrad
