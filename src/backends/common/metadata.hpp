// CF metadata (units, standard and long name) of the ODIM moment names the
// decoders produce.
#pragma once

#include <array>
#include <string_view>

namespace vorlan::backends::common::metadata {

struct MomentMetadata {
    std::string_view name;  // ODIM short name
    std::string_view units;
    std::string_view standard_name;
    std::string_view long_name;
};

inline constexpr std::array<MomentMetadata, 11> TABLE{{
    {"DBZH", "dBZ", "radar_equivalent_reflectivity_factor_h", "Equivalent reflectivity factor H"},
    {"DBTH", "dBZ", "radar_equivalent_reflectivity_factor_h", "Total power H"},
    {"VRADH", "meters per seconds", "radial_velocity_of_scatterers_away_from_instrument_h",
     "Radial velocity of scatterers away from instrument H"},
    {"WRADH", "meters per seconds", "radar_doppler_spectrum_width_h", "Doppler spectrum width H"},
    {"ZDR", "dB", "radar_differential_reflectivity_hv", "Log differential reflectivity H/V"},
    {"PHIDP", "degrees", "radar_differential_phase_hv", "Differential phase HV"},
    {"RHOHV", "unitless", "radar_correlation_coefficient_hv", "Correlation coefficient HV"},
    {"CCORH", "unitless", "clutter_correction_h", "Clutter Correction H"},
    {"KDP", "degrees per kilometer", "radar_specific_differential_phase_hv", "Specific differential phase HV"},
    {"SQIH", "unitless", "radar_signal_quality_index_h", "Signal Quality Index H"},
    {"SNRH", "dB", "radar_signal_to_noise_ratio_h", "Signal to noise ratio H"},
}};

// The row whose name equals `name` byte for byte, or nullptr. Allocates
// nothing.
constexpr const MomentMetadata* lookup_moment_metadata(std::string_view name) noexcept {
    for (const auto& row : TABLE)
        if (row.name == name) return &row;
    return nullptr;
}

}  // namespace vorlan::backends::common::metadata
