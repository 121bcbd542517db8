// Small decoded radials, sweeps and volumes built in code for the Level II
// conversion tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "backends/nexrad/decode/volume.hpp"

namespace vorlan::nexrad::testing {

// An 8-bit moment of the given raw gate codes, REF-like scale 2 / offset 66.
inline RadialMoment moment_8bit(std::vector<std::uint8_t> raw, float first_gate_km = 2.125f,
                                float gate_interval_km = 0.25f, float scale = 2.0f, float offset = 66.0f) {
    RadialMoment moment{};
    for (std::uint8_t v : raw) moment.data.push_back(std::byte{v});
    moment.first_gate_km = first_gate_km;
    moment.gate_interval_km = gate_interval_km;
    moment.scale = scale;
    moment.offset = offset;
    moment.gate_count = static_cast<std::uint16_t>(raw.size());
    moment.data_word_size = 8;
    return moment;
}

// A radial at `azimuth` carrying `moment` as `kind`, with a collection time
// of `seconds` after the epoch (none when negative).
inline Radial radial(float azimuth, std::optional<RadialMoment> moment = moment_8bit({66}),
                     MomentKind kind = MomentKind::Reflectivity, double seconds = 1'000'000.0, float elevation = 0.5f,
                     std::uint8_t spacing = 0) {
    Radial r{};
    r.azimuth = azimuth;
    r.elevation = elevation;
    if (seconds >= 0.0)
        r.collection_time = UtcDateTime::from_unix(static_cast<std::int64_t>(seconds),
                                                   static_cast<std::int64_t>((seconds - static_cast<std::int64_t>(seconds)) * 1e9));
    r.azimuth_spacing = spacing;
    r.elevation_number = 1;
    if (moment) r.moments[index_of(kind)] = std::move(*moment);
    return r;
}

inline DecodedSweep sweep_of(std::vector<Radial> radials, bool complete = true, std::uint8_t elevation_number = 1) {
    return DecodedSweep{std::move(radials), complete, elevation_number};
}

// `count` radials at `step` degrees from `start`, times one second apart.
inline DecodedSweep ring(std::size_t count, float start, float step, bool complete = true, std::uint8_t spacing = 0) {
    std::vector<Radial> radials;
    for (std::size_t i = 0; i < count; ++i)
        radials.push_back(radial(start + static_cast<float>(i) * step, moment_8bit({100, 120}),
                                 MomentKind::Reflectivity, 1'000.0 + static_cast<double>(i), 0.5f, spacing));
    return sweep_of(std::move(radials), complete);
}

inline ElevationCut cut_at(std::uint16_t angle_code) {
    ElevationCut cut{};
    cut.elevation_angle = angle_code;
    return cut;
}

}  // namespace vorlan::nexrad::testing
