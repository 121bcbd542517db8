// A decoded radial, from MSG_1 or MSG_31, owning its gate words: what volume
// assembly, sweep building and the volume metadata read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "../../../util/datetime.hpp"
#include "messages/msg1.hpp"
#include "messages/msg31/radial.hpp"
#include "moment_kind.hpp"

namespace vorlan::nexrad {

struct RadialMoment {
    std::vector<std::byte> data;  // one byte per 8-bit gate, two big-endian per 16-bit gate
    float first_gate_km;          // signed: legacy Doppler gates may start before the radar
    float gate_interval_km;
    float threshold;      // 0 for MSG_1
    float snr_threshold;  // dB; 0 for MSG_1
    float scale;          // physical = (raw - offset) / scale
    float offset;
    std::uint16_t gate_count;
    std::uint8_t control_flags;   // 0 for MSG_1
    std::uint8_t data_word_size;  // 8 or 16
};

struct Radial {
    std::array<std::optional<RadialMoment>, MOMENT_KIND_COUNT> moments;  // by MomentKind
    float azimuth;    // degrees
    float elevation;  // degrees
    std::optional<UtcDateTime> collection_time;
    std::uint16_t azimuth_number;
    std::uint8_t azimuth_spacing;  // 1 = 0.5 degree, 2 = 1 degree, 0 for MSG_1
    std::uint8_t elevation_number;
    std::uint8_t radial_status;
};

// What a record keeps of the first MSG_31 radial with a "VOL" block.
struct SiteConstants {
    std::array<std::byte, 4> station_id;
    float latitude;   // degrees
    float longitude;  // degrees
    std::int16_t site_height;       // metres above mean sea level
    std::uint16_t feedhorn_height;  // metres above ground
};

// NEXRAD dates count 1970-01-01 as day 1: date * 86400 + ms / 1000 - 86400
// seconds (division truncating toward zero), the nanoseconds from the
// remainder's magnitude.
std::optional<UtcDateTime> nexrad_collection_time(std::int64_t julian_date, std::int64_t milliseconds);

// The legacy conversions: coded angles to degrees, fixed 8-bit scales,
// first-gate ranges signed, clamped counts and numbers. Copies the gates.
Radial radial_from_msg1(const Msg1Radial& message);

// Copies every present moment's gate words; other fields as carried.
Radial radial_from_msg31(const Msg31Radial& message);

}  // namespace vorlan::nexrad
