/*
 * Tests how Level2Backend recognises Level II data. sniff_bytes looks at the head of a file for
 * the AR2V or ARCHIVE2 magic, a gzip signature, or a record head: a four-byte big-endian signed
 * control word followed by "BZh" and a digit. sniff takes a path and accepts it by name alone or
 * by content. The backends registry must also choose this backend for a real volume.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/nexrad/backend.hpp"
#include "backends/nexrad/sniff.hpp"
#include "backends/registry.hpp"
#include "testing/testdata.hpp"

namespace vorlan::nexrad {
namespace {

// Each int is converted to std::byte, so values such as 0xff fit.
std::vector<std::byte> bytes(std::initializer_list<int> values) {
    std::vector<std::byte> out;
    for (int v : values) out.push_back(static_cast<std::byte>(v));
    return out;
}

TEST(Level2SniffBytes, MagicsAndLdmRecordHeads) {
    struct Case {
        std::vector<std::byte> head;
        bool expected;
        const char* what;
    };
    // The control word is big-endian and signed: 0xffffe0c0 is -8000. Magnitudes from 64 to
    // 16777216 are accepted, while 63, 16777217 and the most negative value are not. Fewer than
    // eight bytes cannot hold a record head.
    const Case cases[] = {
        {bytes({'A', 'R', '2', 'V'}), true, "AR2V alone"},
        {bytes({'A', 'R', '2'}), false, "AR2V cut short"},
        {bytes({'A', 'R', 'C', 'H', 'I', 'V', 'E', '2'}), true, "ARCHIVE2 alone"},
        {bytes({'A', 'R', 'C', 'H', 'I', 'V', 'E'}), false, "ARCHIVE2 cut short"},
        {bytes({0x1f, 0x8b}), true, "gzip signature alone"},
        {bytes({0x1f}), false, "one byte"},
        {bytes({}), false, "empty"},
        {bytes({0x00, 0x00, 0x1f, 0x40, 'B', 'Z', 'h', '9'}), true, "control word 8000"},
        {bytes({0xff, 0xff, 0xe0, 0xc0, 'B', 'Z', 'h', '9'}), true, "control word -8000"},
        {bytes({0x00, 0x00, 0x00, 0x40, 'B', 'Z', 'h', '1'}), true, "control word 64"},
        {bytes({0x00, 0x00, 0x00, 0x3f, 'B', 'Z', 'h', '9'}), false, "control word 63"},
        {bytes({0x01, 0x00, 0x00, 0x00, 'B', 'Z', 'h', '9'}), true, "control word 16777216"},
        {bytes({0x01, 0x00, 0x00, 0x01, 'B', 'Z', 'h', '9'}), false, "control word 16777217"},
        {bytes({0x80, 0x00, 0x00, 0x00, 'B', 'Z', 'h', '9'}), false, "most negative control word"},
        {bytes({0x00, 0x00, 0x1f, 0x40, 'B', 'Z', 'h', 'x'}), false, "block size not a digit"},
        {bytes({0x00, 0x00, 0x1f, 0x40, 'B', 'Z', 'H', '9'}), false, "not BZh"},
        {bytes({0x00, 0x00, 0x1f, 0x40, 'B', 'Z', 'h'}), false, "seven bytes"},
    };
    const Level2Backend backend;
    for (const Case& c : cases) EXPECT_EQ(backend.sniff_bytes(c.head), c.expected) << c.what;
}

TEST(Level2SniffPath, NamesAloneNeedNoFile) {
    const Level2Backend backend;
    // None of these paths exist, so each result rests on the name alone. The AR2V extension
    // matches in either case, and a name ending "-E" matches but "-X" does not. A trailing .gz on
    // the name stops the name match.
    EXPECT_TRUE(backend.sniff("/nowhere/volume.AR2V"));
    EXPECT_TRUE(backend.sniff("/nowhere/volume.ar2"));
    EXPECT_TRUE(backend.sniff("/nowhere/KTLX20130520_201643_V06"));
    EXPECT_TRUE(backend.sniff("/nowhere/20210729-123848-094-E"));
    EXPECT_FALSE(backend.sniff("/nowhere/20210729-123848-094-X"));
    EXPECT_FALSE(backend.sniff("/nowhere/volume.ar2v.gz"));
}

TEST(Level2SniffPath, RealFilesByContent) {
    VORLAN_TESTDATA_FILE(klbb, "nexrad-level2/KLBB20160601_150025_V06");
    const auto& root = klbb_dir;
    struct Case {
        const char* relative;
        bool expected;
    };
    // Gzipped and raw volumes, message 31 and message 1 files, and chunk files are accepted by
    // content. A bz2-wrapped file and other radar formats are refused.
    const Case cases[] = {
        {"nexrad-level2/KLBB20160601_150025_V06", true},
        {"nexrad-level2/KJKL_20240227_102059", true},
        {"nexrad-level2/TDAL20191021021543V08.raw.gz", true},
        {"nexrad-level2/unwrapped/TDAL20191021021543V08.raw", true},
        {"nexrad-level2/unwrapped/example_nexrad_archive_msg31", true},
        {"nexrad-level2/unwrapped/example_nexrad_archive_msg1", true},
        {"nexrad-level2/example_nexrad_archive_msg1.bz2", false},
        {"nexrad-level2-chunks/Level2_KLBB_single_chunk", true},
        {"nexrad-level2-chunks/netbymatt-230/20210729-123848-002-I", true},
        {"sigmet/example_sigmet_ppi.sigmet", false},
        {"cfradial1/example_cfradial_ppi.nc", false},
    };
    const Level2Backend backend;
    // Each relative name is joined onto the test data root.
    for (const Case& c : cases) EXPECT_EQ(backend.sniff((*root / c.relative).string()), c.expected) << c.relative;
    // The registry, asked by path alone, must pick this backend for the KLBB volume.
    auto found = backends::auto_backend(klbb.string());
    ASSERT_TRUE(found);
    EXPECT_EQ((*found)->name(), "nexrad_level2");
}

TEST(Level2Backend, NamesAndExtensions) {
    const Level2Backend backend;
    EXPECT_EQ(backend.name(), "nexrad_level2");
    EXPECT_EQ(backend.description(), "NOAA NEXRAD Level II (Archive II / AR2V)");
    // Extensions are listed lowercase, ar2 before ar2v.
    const auto extensions = backend.extensions();
    EXPECT_EQ(std::vector<std::string_view>(extensions.begin(), extensions.end()),
              (std::vector<std::string_view>{"ar2", "ar2v"}));
}

}  // namespace
}  // namespace vorlan::nexrad
