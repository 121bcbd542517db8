#include "util/read_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testing/testdata.hpp"

namespace vorlan {
namespace {

TEST(ReadWholeFile, ReadsEveryByte) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/KLBB20160601_150025_V06");
    auto bytes = read_whole_file(path.string());
    ASSERT_TRUE(bytes.ok()) << bytes.error().display();
    EXPECT_EQ(*bytes, testing::read_bytes(path));
}

TEST(ReadWholeFile, ReadsFilesThatReportNoSize) {
    auto status = read_whole_file("/proc/self/status");
    ASSERT_TRUE(status.ok());
    EXPECT_GT(status->size(), 100u);
}

TEST(ReadWholeFile, FailuresCarryTheOsText) {
    struct Case {
        std::string path;
        const char* display;
    } cases[] = {
        {"/nonexistent/vorlan/file", "I/O error: No such file or directory (os error 2)"},
        {"/", "I/O error: Is a directory (os error 21)"},
        {std::string("/etc/hostname\0.gz", 17), "I/O error: file name contained an unexpected NUL byte"},
    };
    for (const auto& c : cases) {
        auto bytes = read_whole_file(c.path);
        ASSERT_FALSE(bytes.ok());
        EXPECT_EQ(bytes.error().kind, ErrorKind::Io);
        EXPECT_EQ(bytes.error().display(), c.display);
    }
}

TEST(ReadWholeFile, RefusesFifosAndDevicesBeforeReading) {
    const auto fifo = std::filesystem::temp_directory_path() / ("vorlan-fifo-" + std::to_string(::getpid()));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A regression would block on the FIFO or read /dev/zero forever: end the
    // test binary loudly instead of hanging.
    ::alarm(20);
    struct Case {
        std::string path;
        const char* display;
    } cases[] = {
        {fifo.string(), "I/O error: not a regular file (a FIFO)"},
        {"/dev/zero", "I/O error: not a regular file (a character device)"},
        {"/dev/urandom", "I/O error: not a regular file (a character device)"},
    };
    for (const auto& c : cases) {
        auto bytes = read_whole_file(c.path);
        ASSERT_FALSE(bytes.ok()) << c.path;
        EXPECT_EQ(bytes.error().display(), c.display);
    }
    ::alarm(0);
    std::filesystem::remove(fifo);
}

}  // namespace
}  // namespace vorlan
