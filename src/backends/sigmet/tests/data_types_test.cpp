// The data type table and its converters at their edge values.
#include <gtest/gtest.h>

#include <cmath>

#include "backends/common/metadata.hpp"
#include "backends/sigmet/data_types.hpp"

namespace vorlan::sigmet {
namespace {

TEST(SigmetDataTypes, LookupUsesTheLowByte) {
    ASSERT_NE(find_data_type(2), nullptr);
    EXPECT_EQ(find_data_type(2)->sigmet_name, "DB_DBZ");
    // Code 0x0102 finds the same row as 2, so the bits above the low byte play no part in the
    // lookup.
    EXPECT_EQ(find_data_type(0x0102), find_data_type(2));
    // None of these codes has a row, the edges 0 and 255 included.
    for (unsigned code : {0u, 6u, 7u, 13u, 17u, 21u, 22u, 25u, 56u, 255u}) EXPECT_EQ(find_data_type(code), nullptr) << code;
    EXPECT_EQ(find_data_type(55)->moment, "DB_HCLASS");
}

TEST(SigmetDataTypes, EveryMomentWithoutUnitsOverrideHasCfMetadata) {
    for (const DataTypeInfo& row : DATA_TYPES) {
        // Only rows without a units override are required to resolve, by moment name, to shared CF
        // metadata.
        if (!row.units_override) {
            EXPECT_NE(backends::common::metadata::lookup_moment_metadata(row.moment), nullptr) << row.sigmet_name;
        }
    }
}

TEST(SigmetDataTypes, RawZeroIsNoDataInEveryType) {
    for (const DataTypeInfo& row : DATA_TYPES) {
        // Raw 0 must give NaN even with a nonzero Nyquist velocity and wavelength passed in.
        EXPECT_TRUE(std::isnan(row.converter(0, 16.0f, 5.33f))) << row.sigmet_name;
    }
}

TEST(SigmetDataTypes, SignalToNoiseIsCenteredInHundredthsOfADecibel) {
    const Converter snr = find_data_type(66)->converter;
    // Code 66 counts hundredths of a dB from 32768: 32768 + 1234 gives 12.34, and the top word
    // 65535 gives 327.67.
    EXPECT_EQ(snr(32768, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(snr(32768 + 1234, 0, 0), 12.34f);
    EXPECT_FLOAT_EQ(snr(32768 - 5600, 0, 0), -56.0f);
    EXPECT_FLOAT_EQ(snr(65535, 0, 0), 327.67f);
}

TEST(SigmetDataTypes, ConvertersAtTheirEdges) {
    struct Case {
        Converter convert;
        std::uint16_t raw;
        float nyquist;
        float wavelength;
        float expected;  // NaN: expect NaN
    };
    const float nan = NAN;
    // dbz8 moves half a unit per step from 64. vel8 spans ±Nyquist over 1..255 around 128. kdp8 is
    // 0 at 128 and ±0.25/λ one step away, is NaN at 255 or at zero wavelength, and gives −150 for
    // raw 1 with λ 1.
    const Case cases[] = {
        {convert_dbz8, 1, 0, 0, -31.5f},
        {convert_dbz8, 64, 0, 0, 0.0f},
        {convert_dbz8, 255, 0, 0, 95.5f},
        {convert_vel8, 1, 16, 0, -16.0f},
        {convert_vel8, 128, 16, 0, 0.0f},
        {convert_vel8, 255, 16, 0, 16.0f},
        {convert_width8, 128, 16, 0, 8.0f},
        {convert_zdr8, 1, 0, 0, -7.9375f},
        {convert_zdr8, 255, 0, 0, 7.9375f},
        {convert_kdp8, 255, 0, 5.33f, nan},
        {convert_kdp8, 128, 0, 5.33f, 0.0f},
        {convert_kdp8, 129, 0, 5.33f, 0.25f / 5.33f},
        {convert_kdp8, 127, 0, 5.33f, -0.25f / 5.33f},
        {convert_kdp8, 1, 0, 1.0f, -150.0f},
        {convert_kdp8, 129, 0, 0.0f, nan},
        {convert_phidp8, 1, 0, 0, 0.0f},
        {convert_phidp8, 255, 0, 0, 180.0f},
        {convert_phidp16, 65535, 0, 0, 360.0f},
        {convert_rhohv8, 1, 0, 0, 0.0f},
        {convert_rhohv8, 254, 0, 0, 1.0f},
        {convert_rhohv16, 65535, 0, 0, 0.999969482421875f},
        {convert_centered16, 32768, 0, 0, 0.0f},
        {convert_centered16, 1, 0, 0, -327.67f},
        {convert_centered16, 65535, 0, 0, 327.67f},
        {convert_width16, 250, 0, 0, 2.5f},
        {convert_hclass, 3, 0, 0, 3.0f},
    };
    for (const Case& c : cases) {
        const float value = c.convert(c.raw, c.nyquist, c.wavelength);
        SCOPED_TRACE(::testing::Message() << "raw " << c.raw << " wavelength " << c.wavelength);
        // NaN never compares equal, so the NaN expectations go through isnan instead of
        // EXPECT_FLOAT_EQ.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(value)) << value;
        } else {
            EXPECT_FLOAT_EQ(value, c.expected);
        }
    }
    // Raw 254 lies 125 steps above 129, and each step multiplies by 600^(1/126).
    EXPECT_FLOAT_EQ(convert_kdp8(254, 0, 5.33f), 0.25f * std::pow(600.0f, 125.0f / 126.0f) / 5.33f);
    // 0.25/5.33 is about 0.046904, pinned here as a plain number and not as an expression.
    EXPECT_NEAR(convert_kdp8(129, 0, 5.33f), 0.046904, 1e-6);
}

}  // namespace
}  // namespace vorlan::sigmet
