/*
 * Checks the text each RadarError variant displays: a fixed prefix per variant, then its payload
 * exactly as given.
 */
#include "errors.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace vorlan {
namespace {

TEST(RadarErrorDisplay, EachVariantReadsPrefixThenPayload) {
    struct Case {
        RadarError error;
        const char* text;
    } cases[] = {
        {RadarError::io("failed to fill whole buffer"), "I/O error: failed to fill whole buffer"},
        {RadarError::net_cdf("NetCDF: Not a valid ID"), "NetCDF error: NetCDF: Not a valid ID"},
        {RadarError::invalid_format("x"), "Invalid file format: x"},
        {RadarError::missing_attribute("time_coverage_start"), "Missing required attribute: time_coverage_start"},
        {RadarError::missing_variable("range"), "Missing required variable: range"},
        {RadarError::invalid_sweep_index(7), "Invalid sweep index: 7"},
        {RadarError::data_conversion("d"), "Data conversion error: d"},
        {RadarError::malformed_record(0, "bad"), "Malformed record at offset 0: bad"},
        {RadarError::decode(""), "Decode error: "},
        {RadarError::moment_encoding("m"), "Moment encoding error: m"},
        {RadarError::unsupported("u"), "Unsupported feature: u"},
        {RadarError::dealiasing("q"), "Dealiasing error: q"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.display(), c.text);
}

TEST(RadarErrorDisplay, OsErrorCarriesMessageAndNumber) {
    // The expected text assumes ENOENT is 2 and that the system message reads as shown.
    EXPECT_EQ(RadarError::from_errno(ENOENT).display(), "I/O error: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vorlan
