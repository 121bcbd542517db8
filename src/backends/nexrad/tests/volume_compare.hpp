// Bit-for-bit comparison of two decoded volumes for the Level II tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "records.hpp"

namespace vorlan::nexrad::testing {

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Checks both dimensions before the bytes, so a 2×3 and a 3×2 grid with identical bytes still
// differ.
inline bool same_bits(const Grid<float>& a, const Grid<float>& b) {
    return a.rows() == b.rows() && a.columns() == b.columns() &&
           (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// Every metadata field but those holding NaN by design is compared with ==;
// floats that may be NaN, coordinates and grids bit for bit.
inline void expect_same_metadata(const VolumeMetadata& a, const VolumeMetadata& b) {
    EXPECT_EQ(a.instrument_name, b.instrument_name);
    EXPECT_TRUE(same_bits(std::vector<double>{a.latitude, a.longitude, a.altitude},
                          std::vector<double>{b.latitude, b.longitude, b.altitude}));
    EXPECT_EQ(a.altitude_agl, b.altitude_agl);
    EXPECT_EQ(a.time_coverage_start, b.time_coverage_start);
    EXPECT_EQ(a.time_coverage_end, b.time_coverage_end);
    EXPECT_EQ(a.sweep_group_names, b.sweep_group_names);
    EXPECT_TRUE(same_bits(a.sweep_fixed_angles, b.sweep_fixed_angles));
    EXPECT_EQ(a.incomplete_sweeps, b.incomplete_sweeps);
    EXPECT_EQ(a.attributes, b.attributes);
    // ASSERT returns from this function on a mismatch, so the dereferences below run only when
    // both sides hold attributes.
    ASSERT_EQ(a.nexrad_attrs.has_value(), b.nexrad_attrs.has_value());
    if (a.nexrad_attrs) {
        NexradVolumeAttrs left = *a.nexrad_attrs, right = *b.nexrad_attrs;
        EXPECT_TRUE(same_bits(std::vector<float>{left.doppler_velocity_resolution},
                              std::vector<float>{right.doppler_velocity_resolution}));
        // After its bitwise check, the NaN-capable field is zeroed in both copies, so the struct's
        // == compares the remaining fields without a NaN making them unequal.
        left.doppler_velocity_resolution = right.doppler_velocity_resolution = 0.0f;
        EXPECT_EQ(left, right);
    }
}

// Sweeps are matched by index, not by sweep number, and moments by name. Only moment grids are
// compared, not their names, units or other record fields.
inline void expect_same_volume(const VolumeData& a, const VolumeData& b) {
    expect_same_metadata(a.metadata, b.metadata);
    ASSERT_EQ(a.sweeps.size(), b.sweeps.size());
    for (std::size_t s = 0; s < a.sweeps.size(); ++s) {
        const SweepData& x = a.sweeps[s];
        const SweepData& y = b.sweeps[s];
        // The sweep index s is streamed into each failure message to tell sweeps apart.
        EXPECT_EQ(x.metadata.sweep_number, y.metadata.sweep_number) << s;
        EXPECT_TRUE(same_bits(std::vector<double>{x.metadata.fixed_angle}, std::vector<double>{y.metadata.fixed_angle}));
        EXPECT_EQ(x.metadata.is_complete, y.metadata.is_complete) << s;
        EXPECT_EQ(x.metadata.nexrad_attrs, y.metadata.nexrad_attrs) << s;
        EXPECT_TRUE(same_bits(x.coordinates.time, y.coordinates.time)) << s;
        EXPECT_TRUE(same_bits(x.coordinates.range, y.coordinates.range)) << s;
        EXPECT_TRUE(same_bits(x.coordinates.azimuth, y.coordinates.azimuth)) << s;
        EXPECT_TRUE(same_bits(x.coordinates.elevation, y.coordinates.elevation)) << s;
        ASSERT_EQ(x.moments.size(), y.moments.size()) << s;
        for (const auto& [name, moment] : x.moments) {
            ASSERT_TRUE(y.moments.count(name)) << s << " " << name;
            EXPECT_TRUE(same_bits(moment.data, y.moments.at(name).data)) << s << " " << name;
        }
    }
}

}  // namespace vorlan::nexrad::testing
