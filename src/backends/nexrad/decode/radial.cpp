// MSG_1 and MSG_31 radials to the decoded radial: owned gate words, angles in
// degrees, collection time as a UTC date-time.
#include "radial.hpp"

#include <cstdlib>

namespace vorlan::nexrad {
namespace {

constexpr std::int64_t SECONDS_PER_DAY = 86400;
// Legacy angle codes count 180/32768 degree: (code * 180) * 2^-15, exact in
// single precision for every 16-bit code.
constexpr float LEGACY_ANGLE_STEP = 1.0f / 32768.0f;

// Example: code 16384 gives 16384 * 180 / 32768 = 90 degrees.
float legacy_angle_deg(float code) { return (code * 180.0f) * LEGACY_ANGLE_STEP; }

// The word is read as signed, so 0 and every value of 0x8000 and above give 0, while 1 to 32767
// pass unchanged. Example: 65535 reads as -1 and becomes 0.
std::uint16_t positive_or_zero(std::uint16_t value) {
    return static_cast<std::int16_t>(value) > 0 ? value : std::uint16_t{0};
}

// Values that do not fit a byte become 0 rather than being truncated: 300 gives 0, not 44.
std::uint8_t byte_or_zero(std::uint16_t value) { return value < 256 ? static_cast<std::uint8_t>(value) : 0; }

// An absent gate list stays absent. A present one is copied, and its ranges in metres become km;
// the first gate stays signed, so -375 m gives -0.375 km. Words are always 8-bit.
std::optional<RadialMoment> legacy_moment(const std::optional<std::vector<std::byte>>& gates, std::int16_t first_gate_m,
                                          std::uint16_t interval_m, std::uint16_t gate_count, float scale,
                                          float offset) {
    if (!gates) return std::nullopt;
    RadialMoment moment{};
    moment.data = *gates;
    moment.first_gate_km = static_cast<float>(first_gate_m) / 1000.0f;
    moment.gate_interval_km = static_cast<float>(positive_or_zero(interval_m)) / 1000.0f;
    moment.scale = scale;
    moment.offset = offset;
    moment.gate_count = positive_or_zero(gate_count);
    moment.data_word_size = 8;
    return moment;
}

}  // namespace

std::optional<UtcDateTime> nexrad_collection_time(std::int64_t julian_date, std::int64_t milliseconds) {
    // Example: date 1 with 1500 ms gives 86400 + 1 - 86400 = 1 second and 500000000 ns.
    const std::int64_t seconds = julian_date * SECONDS_PER_DAY + milliseconds / 1000 - SECONDS_PER_DAY;
    return UtcDateTime::from_unix(seconds, std::llabs(milliseconds % 1000) * 1'000'000);
}

Radial radial_from_msg1(const Msg1Radial& m) {
    Radial r{};
    r.azimuth = legacy_angle_deg(static_cast<float>(m.azimuth_code));
    // The elevation code is read as signed, so codes of 0x8000 and above give negative angles,
    // while the azimuth code stays unsigned.
    r.elevation = legacy_angle_deg(static_cast<float>(static_cast<std::int16_t>(m.elevation_code)));
    // The date is narrowed to signed 16 bits and the milliseconds to signed 32 bits before
    // widening, so codes with the high bit set come out negative.
    r.collection_time = nexrad_collection_time(static_cast<std::int16_t>(m.julian_date),
                                               static_cast<std::int32_t>(m.collection_ms));
    r.azimuth_number = positive_or_zero(m.azimuth_number);
    // MSG_1 carries no spacing. With 0 here, plan_sweeps counts such a sweep as whole whatever its
    // radial count.
    r.azimuth_spacing = 0;
    r.elevation_number = byte_or_zero(m.elevation_number);
    r.radial_status = byte_or_zero(m.radial_status);
    // A resolution code of 4 gives scale 1, and any other code gives scale 2. With offset 129 and
    // scale 2, raw 131 gives (131 - 129) / 2 = 1 m/s.
    const float velocity_scale = m.velocity_resolution == 4 ? 1.0f : 2.0f;
    // Reflectivity takes the surveillance ranges, while velocity and width share the Doppler ones.
    // Example: raw 86 gives (86 - 66) / 2 = 10 dBZ.
    r.moments[index_of(MomentKind::Reflectivity)] = legacy_moment(
        m.reflectivity, m.surveillance_range, m.surveillance_interval, m.surveillance_gates, 2.0f, 66.0f);
    r.moments[index_of(MomentKind::Velocity)] =
        legacy_moment(m.velocity, m.doppler_range, m.doppler_interval, m.doppler_gates, velocity_scale, 129.0f);
    r.moments[index_of(MomentKind::SpectrumWidth)] =
        legacy_moment(m.spectrum_width, m.doppler_range, m.doppler_interval, m.doppler_gates, 2.0f, 129.0f);
    return r;
}

Radial radial_from_msg31(const Msg31Radial& m) {
    Radial r{};
    // Each present moment is copied into the slot of its kind, with its gate bytes copied into a
    // vector the radial owns. Absent moments stay nullopt.
    for (MomentKind kind : ALL_MOMENT_KINDS) {
        const auto& descriptor = m.moments[index_of(kind)];
        if (!descriptor) continue;
        r.moments[index_of(kind)] = RadialMoment{
            std::vector<std::byte>(descriptor->data.begin(), descriptor->data.end()),
            descriptor->first_gate_km,
            descriptor->gate_interval_km,
            descriptor->threshold,
            descriptor->snr_threshold,
            descriptor->scale,
            descriptor->offset,
            descriptor->gate_count,
            descriptor->control_flags,
            descriptor->data_word_size,
        };
    }
    r.azimuth = m.azimuth;
    r.elevation = m.elevation;
    r.collection_time = nexrad_collection_time(m.julian_date, m.collection_ms);
    r.azimuth_number = m.azimuth_number;
    r.azimuth_spacing = m.azimuth_spacing;
    r.elevation_number = m.elevation_number;
    r.radial_status = m.radial_status;
    return r;
}

}  // namespace vorlan::nexrad
