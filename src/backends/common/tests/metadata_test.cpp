/*
 * Checks that the moment table holds its eleven names in a fixed order, spot-checks the units,
 * standard names and long names of several rows, and checks that a lookup returns the address of
 * the row itself for an exact name and nullptr for any other string.
 */
#include "backends/common/metadata.hpp"

#include <gtest/gtest.h>

namespace vorlan::backends::common::metadata {
namespace {

TEST(MomentTable, RowsInOrder) {
    const char* names[] = {"DBZH", "DBTH", "VRADH", "WRADH", "ZDR", "PHIDP", "RHOHV", "CCORH", "KDP", "SQIH", "SNRH"};
    ASSERT_EQ(TABLE.size(), std::size(names));
    for (std::size_t i = 0; i < TABLE.size(); ++i) {
        EXPECT_EQ(TABLE[i].name, names[i]);
        // Comparing addresses shows that lookup returns a pointer into TABLE, not a copy of the
        // row.
        EXPECT_EQ(lookup_moment_metadata(names[i]), &TABLE[i]);
    }
    EXPECT_EQ(TABLE[0].long_name, "Equivalent reflectivity factor H");
    EXPECT_EQ(TABLE[1].long_name, "Total power H");
    // DBTH shares DBZH's standard name, so rows can only be told apart by their short name.
    EXPECT_EQ(TABLE[1].standard_name, TABLE[0].standard_name);
    EXPECT_EQ(TABLE[2].units, "meters per seconds");
    EXPECT_EQ(TABLE[2].standard_name, "radial_velocity_of_scatterers_away_from_instrument_h");
    EXPECT_EQ(TABLE[4].long_name, "Log differential reflectivity H/V");
    EXPECT_EQ(TABLE[7].long_name, "Clutter Correction H");
    EXPECT_EQ(TABLE[10].standard_name, "radar_signal_to_noise_ratio_h");
}

TEST(MomentTable, LookupIsExact) {
    const MomentMetadata* kdp = lookup_moment_metadata("KDP");
    ASSERT_NE(kdp, nullptr);
    EXPECT_EQ(kdp->units, "degrees per kilometer");
    EXPECT_EQ(kdp->long_name, "Specific differential phase HV");
    // Lowercase, padded, empty, shortened and unknown names all miss: the lookup neither folds
    // case nor trims.
    for (const char* miss : {"dbzh", "DBZH ", " DBZH", "", "DBZ", "REF"}) EXPECT_EQ(lookup_moment_metadata(miss), nullptr) << miss;
}

}  // namespace
}  // namespace vorlan::backends::common::metadata
