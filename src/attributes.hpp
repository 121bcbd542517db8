// Format-specific attribute records carried beside the shared model.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorlan {

struct NexradSweepAttrs {
    std::string waveform_type;
    std::string channel_config;
    std::uint8_t super_resolution = 0;
    bool sails_cut = false;
    std::uint8_t sails_sequence_number = 0;
    bool mrle_cut = false;
    std::uint8_t mrle_sequence_number = 0;
    bool mpda_cut = false;
    bool base_tilt_cut = false;

    // Field by field; floats (none here) with IEEE equality.
    friend bool operator==(const NexradSweepAttrs&, const NexradSweepAttrs&) = default;
};

// First and last ray time of a sweep, seconds since the Unix epoch.
using SweepTimeRange = std::optional<std::pair<double, double>>;

struct NexradVolumeAttrs {
    std::string dynamic_scan_type;
    bool mpda_vcp = false;
    bool base_tilt_vcp = false;
    std::uint8_t num_base_tilts = 0;
    bool vcp_truncated = false;
    bool vcp_sequence_active = false;
    std::uint32_t number_elevation_cuts = 0;
    float doppler_velocity_resolution = 0.0f;  // m/s; NaN when the code is unknown
    std::string vcp_pulse_width;
    bool avset_enabled = false;
    bool ebc_enabled = false;
    std::uint16_t super_res_status = 0;
    std::uint16_t rda_build_number = 0;
    std::uint16_t operational_mode = 0;
    std::uint32_t actual_elevation_cuts = 0;
    std::vector<NexradSweepAttrs> sweep_attrs;
    std::vector<SweepTimeRange> sweep_time_ranges;

    // Defaulted member-wise equality is IEEE for floats (NaN != NaN, -0 == +0).
    friend bool operator==(const NexradVolumeAttrs&, const NexradVolumeAttrs&) = default;
};

struct SigmetVolumeAttrs {
    std::string task_name;
    std::string iris_version;
    float prf_hz = 0.0f;
    float prf_low_hz = 0.0f;
    float nyquist_velocity_ms = 0.0f;
    float unambiguous_range_m = 0.0f;
    std::string scan_mode;  // "PPI", "RHI" or "OTHER"
};

struct SigmetSweepAttrs {
    std::string sweep_mode;  // "rhi" or "azimuth_surveillance"
    float fixed_angle_deg = 0.0f;
};

struct Level3SweepAttrs {
    std::string site;
    std::string category;
    std::optional<std::uint8_t> prefix_index;
    std::uint16_t message_code = 0;
    std::uint16_t vcp = 0;
};

struct LevelEncoding {
    float minimum = 0.0f;
    float increment = 0.0f;
    std::uint16_t level_count = 0;
    std::uint8_t first_value_level = 0;
};

}  // namespace vorlan
