/*
 * Turns the radar enumerations into the text labels the Python layer shows, builds a volume's
 * metadata from its required fields, and fills the sweep group names. The functions share no state
 * and need no order of calls.
 */
#include "records.hpp"

namespace vorlan {

// Each enumerator has its own case. An enum class over uint8_t can still hold any byte, so a value
// outside the list falls past the switch to the label of code 0.
std::string_view label(SweepMode mode) noexcept {
    switch (mode) {
        case SweepMode::AzimuthSurveillance: return "azimuth_surveillance";
        case SweepMode::ElevationSurveillance: return "elevation_surveillance";
        case SweepMode::Sector: return "sector";
        case SweepMode::Coplane: return "coplane";
        case SweepMode::Pointing: return "pointing";
        case SweepMode::ManualPpi: return "manual_ppi";
        case SweepMode::ManualRhi: return "manual_rhi";
        case SweepMode::Idle: return "idle";
        case SweepMode::Calibration: return "calibration";
        case SweepMode::VerticalPointing: return "vertical_pointing";
    }
    return "azimuth_surveillance";
}

// An absent mode and any code outside the enumeration both read "not_set". Codes 1, 2 and 3 fall
// through to one "staggered" label.
std::string_view label(std::optional<PrtMode> mode) noexcept {
    if (!mode) return "not_set";
    switch (*mode) {
        case PrtMode::Fixed: return "fixed";
        case PrtMode::Staggered:
        case PrtMode::Staggered2:
        case PrtMode::Staggered3: return "staggered";
        case PrtMode::Dual: return "dual";
    }
    return "not_set";
}

std::string_view label(std::optional<FollowMode> mode) noexcept {
    if (!mode) return "not_set";
    switch (*mode) {
        case FollowMode::None: return "none";
        case FollowMode::Sun: return "sun";
        case FollowMode::Vehicle: return "vehicle";
        case FollowMode::Aircraft: return "aircraft";
        case FollowMode::Target: return "target";
        case FollowMode::Manual: return "manual";
    }
    return "not_set";
}

// Unlike the other optional overloads, an absent or out-of-range type reads "fixed", so an unset
// platform and PlatformType::Fixed print alike.
std::string_view label(std::optional<PlatformType> type) noexcept {
    if (!type) return "fixed";
    switch (*type) {
        case PlatformType::Fixed: return "fixed";
        case PlatformType::Vehicle: return "vehicle";
        case PlatformType::Ship: return "ship";
        case PlatformType::Aircraft: return "aircraft";
        case PlatformType::Satellite: return "satellite";
    }
    return "fixed";
}

// Only the six given fields are set, and the name is moved in. Every other member keeps its
// in-class default: empty, absent or 0.
VolumeMetadata VolumeMetadata::make(std::string instrument_name, UtcDateTime time_coverage_start,
                                    UtcDateTime time_coverage_end, double latitude, double longitude,
                                    double altitude) {
    VolumeMetadata metadata;
    metadata.instrument_name = std::move(instrument_name);
    metadata.time_coverage_start = time_coverage_start;
    metadata.time_coverage_end = time_coverage_end;
    metadata.latitude = latitude;
    metadata.longitude = longitude;
    metadata.altitude = altitude;
    return metadata;
}

// Clearing first drops any old names, so n = 0 leaves the list empty. For example, n = 3 gives
// "sweep_0", "sweep_1" and "sweep_2".
void set_sweep_group_names(VolumeMetadata& metadata, std::size_t n) {
    metadata.sweep_group_names.clear();
    metadata.sweep_group_names.reserve(n);
    for (std::size_t i = 0; i < n; ++i) metadata.sweep_group_names.push_back("sweep_" + std::to_string(i));
}

}  // namespace vorlan
