/*
 * Runs sniff_path against four SniffSpecs built from static arrays: name only, name plus magics
 * with a counting head predicate, a second extension, and a path predicate. The fixture gives each
 * test its own scratch directory and resets the global counters, so each test sees only the
 * predicate calls it causes. The tests cover matching by name without I/O, the order of the
 * checks, heads shorter than SNIFF_HEAD_BYTES, and files that cannot be opened or read, which all
 * answer no.
 */
#include "backends/common/sniff.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testing/testdata.hpp"

namespace vorlan::backends::common {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kAr2vExtensions[] = {"ar2v"};
constexpr std::string_view kRawExtensions[] = {"raw"};
// The sv literal keeps the second magic's NUL byte, making it two bytes long.
constexpr std::string_view kMagics[] = {"AR2V"sv, "\x1b\x00"sv};

// Counts head-predicate calls and the head sizes they saw.
int head_calls = 0;
std::size_t last_head_size = 0;
// Always answers no, so any match in these tests comes from a name, the path predicate or a magic.
bool counting_head(std::span<const std::byte> head) {
    ++head_calls;
    last_head_size = head.size();
    return false;
}
// Tests the whole path string, not just the file name.
bool starts_with_k(std::string_view path) { return path.starts_with("K"); }

// No magics and no head predicate, so sniff_path never opens a file for this spec.
constexpr SniffSpec kByName{kAr2vExtensions, {}, nullptr, nullptr};
constexpr SniffSpec kByMagic{kAr2vExtensions, kMagics, nullptr, counting_head};
constexpr SniffSpec kRaw{kRawExtensions, {}, nullptr, nullptr};
constexpr SniffSpec kByPath{{}, {}, starts_with_k, nullptr};

// A scratch folder removed with the fixture.
class SniffPath : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep concurrent runs and separate tests from sharing a
        // directory.
        dir_ = std::filesystem::temp_directory_path() / ("vorlan-sniff-" + std::to_string(::getpid()) + "-" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        head_calls = 0;
        last_head_size = 0;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Writes exactly the given bytes, NULs included, and returns the file's path.
    std::string write(const std::string& name, std::string_view bytes) {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    std::filesystem::path dir_;
};

TEST_F(SniffPath, ExtensionAloneNeedsNoFile) {
    // Case is ignored (AR2V, Ar2v); ".ar2v.gz" ends in gz, a trailing slash is tolerated, and a
    // leading-dot name or a name without a dot has no extension.
    EXPECT_TRUE(sniff_path("/nowhere/KTLX20130520_201643_V06.AR2V", kByName));
    EXPECT_TRUE(sniff_path("/nowhere/volume.Ar2v", kByName));
    EXPECT_FALSE(sniff_path("/nowhere/volume.ar2v.gz", kByName));
    EXPECT_TRUE(sniff_path("dir/volume.raw/", kRaw));
    EXPECT_FALSE(sniff_path("dir/.raw", kRaw));
    EXPECT_FALSE(sniff_path("raw", kRaw));
    // A SniffSpec without magics or a head predicate never opens the file.
    EXPECT_FALSE(sniff_path(write("plain.bin", "AR2V0006"), kByName));
}

TEST_F(SniffPath, PathPredicateComesBeforeTheHead) {
    // The predicate matches a missing file, since no file is touched; without it nothing matches.
    EXPECT_TRUE(sniff_path("KLOT_missing_file", kByPath));
    EXPECT_FALSE(sniff_path("missing_file", kByPath));
}

TEST_F(SniffPath, RecognisesRealFilesByTheirFirstBytes) {
    VORLAN_TESTDATA_FILE(level2, "nexrad-level2/KLBB20160601_150025_V06");
    VORLAN_TESTDATA_FILE(sigmet, "sigmet/example_sigmet_ppi.sigmet");
    VORLAN_TESTDATA_FILE(level3, "nexrad-level3/KDDC_N0Q_20200817_0501.nids");
    // Neither name has a matching extension, so both match on their first bytes.
    EXPECT_TRUE(sniff_path(level2.string(), kByMagic));
    EXPECT_TRUE(sniff_path(sigmet.string(), kByMagic));
    EXPECT_EQ(head_calls, 0);  // a magic matched first
    // No magic matches, so the predicate sees a full head of SNIFF_HEAD_BYTES bytes.
    EXPECT_FALSE(sniff_path(level3.string(), kByMagic));
    EXPECT_EQ(head_calls, 1);
    EXPECT_EQ(last_head_size, SNIFF_HEAD_BYTES);
}

TEST_F(SniffPath, ShortFileGivesAShortHead) {
    const std::string one_byte = write("one", "A");
    EXPECT_FALSE(sniff_path(one_byte, kByMagic));
    EXPECT_EQ(head_calls, 1);
    EXPECT_EQ(last_head_size, 1u);
    // A single escape byte cannot match the two-byte magic.
    EXPECT_FALSE(sniff_path(write("sigmet-like", "\x1b"sv), kByMagic));
    EXPECT_TRUE(sniff_path(write(".raw", "\x1b\x00\x08\x00"sv), kByMagic));  // no extension: by content
}

TEST_F(SniffPath, EveryFailureAnswersNo) {
    EXPECT_FALSE(sniff_path((dir_ / "missing").string(), kByMagic));
    EXPECT_FALSE(sniff_path(dir_.string(), kByMagic));  // a directory cannot be read
    // A missing file, a directory and an empty file all answer no.
    EXPECT_FALSE(sniff_path(write("empty", ""), kByMagic));
    // A path with a NUL inside answers no even though the part before the NUL names a file that
    // starts with a magic.
    const std::string with_nul = write("AR2V", "AR2V0006") + std::string("\0x", 2);
    EXPECT_FALSE(sniff_path(with_nul, kByMagic));
    // A FIFO without a writer and a device are refused unread (a regression
    // would block or call the head predicate).
    const auto fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int calls_before = head_calls;
    ::alarm(20);
    EXPECT_FALSE(sniff_path(fifo.string(), kByMagic));
    EXPECT_FALSE(sniff_path("/dev/zero", kByMagic));
    ::alarm(0);
    // The unchanged count shows neither the FIFO nor the device reached the head predicate.
    EXPECT_EQ(head_calls, calls_before);
    const std::string hidden = write("hidden", "AR2V0006");
    // No permission bits: opening the file fails for any user except root, which ignores them,
    // hence the euid check.
    std::filesystem::permissions(hidden, std::filesystem::perms::none);
    if (::geteuid() != 0) {
        EXPECT_FALSE(sniff_path(hidden, kByMagic));
    }
}

}  // namespace
}  // namespace vorlan::backends::common
