// Display texts of every Level III decoder error and their Decode wrapping.
#include "backends/nexrad_level3/decode/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace vorlan::nexrad_level3 {
namespace {

TEST(Level3Error, EveryVariantDisplaysItsTemplate) {
    using E = Level3Error;
    // scan_in_future rounds the day count to a whole number, with halves going to the even
    // neighbour: 86401/86400 (about 1.00001) shows 1, 2.5 shows 2 and 3.5 shows 4.
    // unsupported_packet prints the code as a signed halfword followed by four lowercase hex
    // digits, so 0xAF1E reads -20706 and 17 reads 0x0011.
    const std::vector<std::pair<Level3Error, std::string>> cases = {
        {E::no_awips_id(), "no AWIPS product id in the text header"},
        {E::no_message_header(),
         "no digital radial message header found (known message codes [19, 20, 25, 27, 28, 30, 56, 78, 79, 80, 94, "
         "99, 153, 154, 155, 159, 161, 163, 165, 170, 172, 173, 174, 175, 176, 177])"},
        {E::truncated_before_pdb(130, 150), "truncated before the product description block (130 bytes, need 150)"},
        {E::product_code_mismatch(-1, 94), "product code -1 disagrees with message code 94"},
        {E::site_not_on_earth(90.001, -180.0), "site position (90.001, -180) is not on Earth"},
        {E::non_positive_increment(-0.5f), "non-positive value increment -0.5"},
        {E::non_positive_increment(-0.0f), "non-positive value increment -0"},
        {E::bad_value_scale(std::numeric_limits<float>::quiet_NaN()), "non-finite or zero value scale NaN"},
        {E::bad_value_scale(-std::numeric_limits<float>::quiet_NaN()), "non-finite or zero value scale NaN"},
        {E::bad_value_offset(-std::numeric_limits<float>::infinity()), "non-finite value offset -inf"},
        {E::implausible_scan_time(0, 86400), "implausible scan date/time (days=0, seconds=86400)"},
        {E::scan_in_future(86401.0 / 86400.0), "scan time is 1 days in the future"},
        {E::scan_in_future(2.5), "scan time is 2 days in the future"},
        {E::scan_in_future(3.5), "scan time is 4 days in the future"},
        {E::payload_too_large(8'388'609, 8'388'608),
         "uncompressed payload of 8388609 bytes exceeds the 8388608-byte decompression cap"},
        {E::bzip2_truncated(), "bzip2 stream ends mid-payload"},
        {E::decompression_cap_exceeded(8'388'608), "payload exceeds the 8388608-byte decompression cap"},
        {E::corrupt_bzip2("bzip2: bz2 header missing"), "corrupt bzip2 payload: bzip2: bz2 header missing"},
        {E::trailing_bytes(3), "3 unexpected bytes after the bzip2 stream"},
        {E::symbology_truncated(29), "symbology block truncated (29 bytes)"},
        {E::bad_symbology_header(-2, 1), "bad symbology header (divider=-2, block_id=1)"},
        {E::empty_sweep(360, 0), "empty sweep (360 radials x 0 bins)"},
        {E::first_bin_not_zero(4), "first range bin 4 is not 0; unsupported"},
        {E::radials_too_short(360, 230, 85'160, 100), "360x230 needs 85160 bytes, only 100 remain"},
        {E::truncated_at_radial(7, 360), "truncated at radial 7/360"},
        {E::implausible_width(3, 10.1f), "radial 3 has an implausible width 10.1 deg"},
        {E::radial_too_short(5, 10, 230), "radial 5 declares 10 bytes for 230 bins"},
        {E::pdb_out_of_bounds(22), "PDB halfword 22 is out of bounds"},
        {E::unsupported_packet(0xAF1E), "unsupported symbology packet code -20706 (0xaf1e)"},
        {E::unsupported_packet(17), "unsupported symbology packet code 17 (0x0011)"},
        {E::family_not_implemented(176),
         "NEXRAD Level 3 message code 176 is a known product but its packet family isn't implemented yet"},
        {E::rle_length_mismatch(2, 229, 230), "radial 2 RLE runs expand to 229 bins, expected 230"},
        {E::gate_cap_exceeded(2000, 2001, 4'002'000, 4'000'000), "2000x2001 = 4002000 gates exceeds the 4000000-gate cap"},
    };
    // EXPECT rather than ASSERT, so every variant whose text is wrong is reported in the same run.
    for (const auto& [error, text] : cases) EXPECT_EQ(error.display(), text);
}

// level3_decode_error wraps a Level3Error as a RadarError of kind Decode. The wrapped display puts
// "Decode error: " in front of the inner text unchanged.
TEST(Level3Error, LeavesTheDecoderAsDecode) {
    const RadarError error = level3_decode_error(Level3Error::truncated_at_radial(7, 360));
    EXPECT_EQ(error.kind, ErrorKind::Decode);
    EXPECT_EQ(error.display(), "Decode error: truncated at radial 7/360");
}

}  // namespace
}  // namespace vorlan::nexrad_level3
