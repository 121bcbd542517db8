/*
 * Checks that NexradVolumeAttrs equality compares field by field. Floats follow IEEE rules, and
 * vectors are compared by length and by each element.
 */
#include "attributes.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vorlan {
namespace {

NexradVolumeAttrs sample_volume_attrs() {
    NexradVolumeAttrs attrs;
    attrs.dynamic_scan_type = "SAILS x 2";
    attrs.number_elevation_cuts = 17;
    attrs.doppler_velocity_resolution = 0.5f;
    attrs.vcp_pulse_width = "short";
    attrs.actual_elevation_cuts = 2;
    // The two sweeps differ in several fields, so changing one field of one sweep is seen on its
    // own.
    attrs.sweep_attrs = {NexradSweepAttrs{"CS", "Constant Phase", 11, false, 0, false, 0, false, true},
                         NexradSweepAttrs{"CD", "SZ2 Phase", 14, true, 1, false, 0, false, false}};
    // One range is present and one absent, covering both optional states.
    attrs.sweep_time_ranges = {std::pair{1.0e9, 1.0e9 + 20.0}, std::nullopt};
    return attrs;
}

TEST(NexradAttrs, EqualityIsFieldByFieldWithIeeeFloats) {
    const NexradVolumeAttrs base = sample_volume_attrs();
    EXPECT_EQ(base, sample_volume_attrs());

    NexradVolumeAttrs nan = base;
    nan.doppler_velocity_resolution = std::nanf("");
    const NexradVolumeAttrs nan_copy = nan;
    // Equality here is not reflexive: NaN in a float field makes a value unequal to its copy.
    EXPECT_NE(nan, nan_copy);  // NaN is unequal even to its own copy

    NexradVolumeAttrs positive_zero = base, negative_zero = base;
    positive_zero.doppler_velocity_resolution = 0.0f;
    negative_zero.doppler_velocity_resolution = -0.0f;
    // IEEE makes -0.0f equal 0.0f, so these differing bit patterns compare equal.
    EXPECT_EQ(positive_zero, negative_zero);

    NexradVolumeAttrs longer = base;
    longer.sweep_time_ranges.push_back(std::nullopt);
    EXPECT_NE(base, longer);

    NexradVolumeAttrs one_sweep_differs = base;
    one_sweep_differs.sweep_attrs[1].mrle_sequence_number = 3;
    EXPECT_NE(base, one_sweep_differs);

    NexradVolumeAttrs range_absent = base;
    range_absent.sweep_time_ranges[0].reset();
    EXPECT_NE(base, range_absent);

    NexradVolumeAttrs nan_time = base;
    nan_time.sweep_time_ranges[0]->second = std::nan("");
    // A NaN nested inside an optional pair also makes the copy unequal.
    EXPECT_NE(nan_time, NexradVolumeAttrs(nan_time));
}

}  // namespace
}  // namespace vorlan
