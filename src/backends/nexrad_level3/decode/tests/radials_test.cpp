// The symbology header checks and both radial packets, from crafted blocks.
#include "backends/nexrad_level3/decode/radials.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/nexrad_level3/decode/tests/product_builder.hpp"

namespace vorlan::nexrad_level3 {
namespace {

using testing::Bytes;
using testing::digital_radial;
using testing::run_length_radial;
using testing::symbology_header;

// Gives "ok" on success or the error's display text, so each case compares a single string.
std::string failure_text(const Bytes& bytes) {
    auto result = read_radials(bytes);
    return result ? "ok" : result.error().display();
}

std::vector<std::uint8_t> row(const RadialSet& set, std::size_t r) {
    // Copies row r of the level grid, columns() bytes wide.
    return {set.levels.row(r), set.levels.row(r) + set.levels.columns()};
}

TEST(ReadRadials, SymbologyHeaderChecks) {
    // A symbology header is 30 bytes, so anything shorter, down to empty, is reported with its
    // length.
    EXPECT_EQ(failure_text(Bytes{}), "symbology block truncated (0 bytes)");
    Bytes short_block = symbology_header(16, 4, 1);
    Bytes cut;
    cut.append(std::span<const std::byte>(short_block.bytes()).first(29));
    EXPECT_EQ(failure_text(cut), "symbology block truncated (29 bytes)");

    Bytes bad = symbology_header(16, 4, 1);
    // Overwrites the divider in place. It is read as a signed halfword, so FF FE shows as -2. A
    // block id other than 1 is also refused.
    bad.put_u16(0, 0xFFFE);
    EXPECT_EQ(failure_text(bad), "bad symbology header (divider=-2, block_id=1)");
    bad.put_u16(0, 0xFFFF);
    bad.put_u16(2, 2);
    EXPECT_EQ(failure_text(bad), "bad symbology header (divider=-1, block_id=2)");

    EXPECT_EQ(failure_text(symbology_header(16, 0, 360)), "empty sweep (360 radials x 0 bins)");
    EXPECT_EQ(failure_text(symbology_header(0xAF1F, 230, 0)), "empty sweep (0 radials x 230 bins)");
    // 2000 × 2001 = 4,002,000 gates is over the cap. 2000 × 2000 = 4,000,000 passes, and the byte
    // check then asks for 2000 × (6 + 2000) = 4,012,000 bytes of radials.
    EXPECT_EQ(failure_text(symbology_header(16, 2001, 2000)), "2000x2001 = 4002000 gates exceeds the 4000000-gate cap");
    // 4 000 000 gates pass the cap and fail only for want of radials.
    EXPECT_EQ(failure_text(symbology_header(16, 2000, 2000)), "2000x2000 needs 4012000 bytes, only 0 remain");
    EXPECT_EQ(failure_text(symbology_header(0xAF1E, 4, 1)), "unsupported symbology packet code -20706 (0xaf1e)");
}

TEST(ReadRadials, DigitalRadialsCopyTheirFirstBinsBytes) {
    Bytes b = symbology_header(16, 3, 3, 999);
    b.append(digital_radial(3595, 10, {1, 2, 3}));
    // A declared count above bins (5 for 3) is accepted here because the bytes are present. Only
    // the first three are kept.
    b.append(digital_radial(5, 10, {4, 5, 6, 99, 98}));  // longer than bins: the rest is skipped
    b.append(digital_radial(3605, 9, {7, 8, 9}));        // above 360 degrees stays above
    auto set = read_radials(b);
    ASSERT_TRUE(set) << set.error().display();
    EXPECT_EQ(set->azimuths_deg, (std::vector<double>{360.0, 1.0, 360.95}));
    EXPECT_EQ(row(*set, 0), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(row(*set, 1), (std::vector<std::uint8_t>{4, 5, 6}));
    EXPECT_EQ(row(*set, 2), (std::vector<std::uint8_t>{7, 8, 9}));
    EXPECT_EQ(set->range_scale, 999);
}

TEST(ReadRadials, DigitalRadialFailures) {
    // For packet 16, a first range bin other than 0 is refused.
    EXPECT_EQ(failure_text(symbology_header(16, 3, 1, 1000, 2)), "first range bin 2 is not 0; unsupported");

    Bytes too_few = symbology_header(16, 4, 2);
    too_few.append(digital_radial(0, 10, {1, 2, 3, 4}));
    // Each radial needs a 6-byte header plus 4 level bytes, so 2 × 10 = 20. Only the 10 bytes of
    // one radial follow the header.
    EXPECT_EQ(failure_text(too_few), "2x4 needs 20 bytes, only 10 remain");

    const auto with_second = [](const Bytes& second) {
        Bytes b = symbology_header(16, 4, 2);
        b.append(digital_radial(0, 10, {1, 2, 3, 4})).append(second);
        return b;
    };
    // A width of 0 and a width of 10.1° are both refused; the 1.0° used elsewhere passes.
    EXPECT_EQ(failure_text(with_second(digital_radial(10, 0, {1, 2, 3, 4}))), "radial 1 has an implausible width 0 deg");
    EXPECT_EQ(failure_text(with_second(digital_radial(10, 101, {1, 2, 3, 4}))),
              "radial 1 has an implausible width 10.1 deg");
    // A count below bins is refused. Count 5 with only 4 bytes at the block end gets the same
    // message.
    EXPECT_EQ(failure_text(with_second(digital_radial(10, 10, {1, 2, 3, 4}, 3))), "radial 1 declares 3 bytes for 4 bins");
    EXPECT_EQ(failure_text(with_second(digital_radial(10, 10, {1, 2, 3, 4}, 5))), "radial 1 declares 5 bytes for 4 bins");

    // The first radial is longer than bins, so the overall test passes and the
    // second radial's header lies partly past the end.
    Bytes long_first = symbology_header(16, 4, 2);
    long_first.append(digital_radial(0, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    // The first radial takes 6 + 15 = 21 bytes, so 24 bytes remain and the 20-byte total check
    // passes. The second radial's 6-byte header then has only 3 bytes.
    long_first.u16(4).u8(0);
    EXPECT_EQ(failure_text(long_first), "truncated at radial 1/2");
}

TEST(ReadRadials, RunLengthRadialsExpandToBins) {
    // Each run byte holds its length in the high nibble and its level in the low nibble. For this
    // packet the first-bin field is not checked.
    Bytes b = symbology_header(0xAF1F, 6, 3, 1000, 77);  // the first-bin index is not read
    // 0x2A gives 2 bins of level 10. 0x03 has length 0 and adds nothing. 0x41 gives 4 bins of
    // level 1, which makes 6.
    b.append(run_length_radial(0, 10, {0x2A, 0x03, 0x41}));        // a zero-length run is skipped
    // 0x6F alone fills all six bins with 15, and the two 0x15 runs after it add nothing.
    b.append(run_length_radial(10, 10, {0x6F, 0x15, 0x15}));       // runs past bins are ignored
    b.append(run_length_radial(20, 10, {0x11, 0x12, 0x13, 0x34}));
    auto set = read_radials(b);
    ASSERT_TRUE(set) << set.error().display();
    EXPECT_EQ(row(*set, 0), (std::vector<std::uint8_t>{10, 10, 1, 1, 1, 1}));
    EXPECT_EQ(row(*set, 1), (std::vector<std::uint8_t>{15, 15, 15, 15, 15, 15}));
    EXPECT_EQ(row(*set, 2), (std::vector<std::uint8_t>{1, 2, 3, 4, 4, 4}));
    // Same azimuth rule as packet 16: start plus half width, for example 0.0 + 0.5.
    EXPECT_EQ(set->azimuths_deg, (std::vector<double>{0.5, 1.5, 2.5}));
}

TEST(ReadRadials, RunLengthRadialFailures) {
    const auto one_radial = [](const Bytes& radial, std::uint16_t radials = 1) {
        Bytes b = symbology_header(0xAF1F, 6, radials);
        b.append(radial);
        return b;
    };
    // A single run of 5 falls one short of the 6 bins.
    EXPECT_EQ(failure_text(one_radial(run_length_radial(0, 10, {0x51}))), "radial 0 RLE runs expand to 5 bins, expected 6");
    // A run that would pass the last bin stops the radial where it stood.
    EXPECT_EQ(failure_text(one_radial(run_length_radial(0, 10, {0x41, 0x31, 0x11}))),
              "radial 0 RLE runs expand to 4 bins, expected 6");
    EXPECT_EQ(failure_text(one_radial(run_length_radial(0, 0, {0x61}))), "radial 0 has an implausible width 0 deg");
    Bytes declares_more = run_length_radial(0, 10, {0x61});
    // Replaces the declared count with 3, while only one word of runs follows.
    declares_more.put_u16(0, 3);
    EXPECT_EQ(failure_text(one_radial(declares_more)), "radial 0 declares 3 bytes for 6 bins");
    // A short run-length block is reported at the first missing radial. No total-size check comes
    // first, unlike packet 16.
    EXPECT_EQ(failure_text(one_radial(run_length_radial(0, 10, {0x61}), 360)), "truncated at radial 1/360");
}

}  // namespace
}  // namespace vorlan::nexrad_level3
