/*
 * Exercises the file readers against real test data, procfs, OS error texts, a file shortened
 * after opening, and special files. Every whole-file case runs through both entries of
 * WHOLE_FILE_READS, so read_whole_file and read_whole_file_bytes must agree on both the bytes and
 * the error text. Temporary files and the socket are named after the process id and removed at the
 * end of their test.
 */
#include "util/read_file.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/testdata.hpp"

namespace vorlan {
namespace {

// Both whole-file reads, as the bytes they give or their error.
Result<std::vector<std::byte>> read_as_vector(const std::string& path) { return read_whole_file(path); }
// Copies the bytes of the returned object into a vector, so this reader fits the WholeFileRead
// signature and is held to the same expectations as read_as_vector.
Result<std::vector<std::byte>> read_as_file_bytes(const std::string& path) {
    VORLAN_TRY_ASSIGN(file, read_whole_file_bytes(path));
    return std::vector<std::byte>(file.bytes().begin(), file.bytes().end());
}
using WholeFileRead = Result<std::vector<std::byte>> (*)(const std::string&);
// Every whole-file test loops over this table, so a reader added here with an adapter gets the
// same coverage.
constexpr WholeFileRead WHOLE_FILE_READS[] = {read_as_vector, read_as_file_bytes};

TEST(ReadWholeFile, ReadsEveryByte) {
    // A large radar volume and a small file, each compared byte for byte with testing::read_bytes.
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/KLBB20160601_150025_V06");
    VORLAN_TESTDATA_FILE(small, "sigmet/example_sigmet_ppi.sigmet");
    for (WholeFileRead read : WHOLE_FILE_READS) {
        for (const auto& file : {path, small}) {
            auto bytes = read(file.string());
            ASSERT_TRUE(bytes.ok()) << bytes.error().display();
            EXPECT_EQ(*bytes, testing::read_bytes(file));
        }
    }
}

TEST(ReadWholeFile, ReadsFilesThatReportNoSize) {
    // procfs reports a size of 0: the buffer grows as the bytes come.
    for (WholeFileRead read : WHOLE_FILE_READS) {
        auto status = read("/proc/self/status");
        ASSERT_TRUE(status.ok());
        EXPECT_GT(status->size(), 100u);
        // The first line of /proc/self/status starts with "Name:", so this checks that the bytes
        // start at offset 0.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(status->data()), 5), "Name:");
    }
}

TEST(ReadWholeFile, FailuresCarryTheOsText) {
    // The explicit length 17 (13 for "/etc/hostname", the NUL, 3 for ".gz") keeps the NUL inside
    // the path. The expected error shows the path is refused, not cut at the NUL and opened as
    // /etc/hostname.
    struct Case {
        std::string path;
        const char* display;
    } cases[] = {
        {"/nonexistent/vorlan/file", "I/O error: No such file or directory (os error 2)"},
        {"/", "I/O error: Is a directory (os error 21)"},
        {std::string("/etc/hostname\0.gz", 17), "I/O error: file name contained an unexpected NUL byte"},
    };
    for (WholeFileRead read : WHOLE_FILE_READS) {
        for (const auto& c : cases) {
            auto bytes = read(c.path);
            ASSERT_FALSE(bytes.ok());
            EXPECT_EQ(bytes.error().kind, ErrorKind::Io);
            EXPECT_EQ(bytes.error().display(), c.display);
        }
    }
}

TEST(ReadFilePrefix, ReadsAtMostTheBoundFromTheStart) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/KLBB20160601_150025_V06");
    // The bounds are empty, one byte, an odd size, 1 MiB, the exact length and one past it. The
    // expected prefix is min(bound, length), so a bound past the end returns the whole file
    // without an error.
    const auto whole = testing::read_bytes(path);
    for (std::size_t bound : {std::size_t{0}, std::size_t{1}, std::size_t{127}, std::size_t{1} << 20,
                              whole.size(), whole.size() + 1}) {
        auto prefix = read_file_prefix(path.string(), bound);
        ASSERT_TRUE(prefix.ok()) << prefix.error().display();
        const std::size_t expected = std::min(bound, whole.size());
        EXPECT_EQ(*prefix, std::vector<std::byte>(whole.begin(), whole.begin() + expected)) << bound;
    }
    // procfs reports size 0, yet a bound of 3 still yields 3 bytes.
    auto procfs = read_file_prefix("/proc/self/status", 3);
    ASSERT_TRUE(procfs.ok());
    EXPECT_EQ(procfs->size(), 3u);
    auto directory = read_file_prefix("/", 128);
    ASSERT_FALSE(directory.ok());
    EXPECT_EQ(directory.error().display(), "I/O error: Is a directory (os error 21)");
}

TEST(ReadOpenedFile, AFileCutAfterItWasOpenedEndsAtTheCut) {
    // Several pieces on the workers; cut at the start, inside the first
    // piece, at the end of one, inside a later one, and a byte short.
    const auto path = std::filesystem::temp_directory_path() / ("vorlan-cut-" + std::to_string(::getpid()));
    // The file is (5 << 18) + 123 = 1310843 bytes of i * 7 % 251. The pattern repeats every 251
    // bytes, so bytes taken from an offset shifted by anything but a multiple of 251 would not
    // match.
    std::vector<std::byte> whole((std::size_t{5} << 18) + 123);
    for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = std::byte(i * 7 % 251);
    for (std::size_t cut : {std::size_t{0}, std::size_t{1000}, std::size_t{1} << 18, (std::size_t{9} << 15) + 7,
                            whole.size() - 1}) {
        // The file is rewritten at full length each round, since the previous round truncated it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(whole.size()));
        auto file = open_input_file(path.string());
        ASSERT_TRUE(file.ok()) << file.error().display();
        // The cut falls after open_input_file and before the read, so read_opened_file must stop
        // at the new end rather than at the length the file had when it was opened.
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(cut)), 0);
        auto bytes = read_opened_file(*file);
        ASSERT_TRUE(bytes.ok()) << bytes.error().display();
        EXPECT_EQ(*bytes, std::vector<std::byte>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)))
            << "cut at " << cut << ", " << bytes->size() << " bytes read";
    }
    std::filesystem::remove(path);
}

// A bound AF_UNIX socket at `path`, closed and unlinked with the object.
class BoundSocket {
public:
    // sun_path is value-initialised and strncpy copies at most one byte less than its size, so the
    // last byte stays NUL and a longer path is cut. bound_ is true only when both socket and bind
    // succeed.
    explicit BoundSocket(const std::filesystem::path& path) : path_(path), fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    ~BoundSocket() {
        if (fd_ >= 0) ::close(fd_);
        // Binding creates a file-system entry that outlives close, so the path is removed as well.
        std::filesystem::remove(path_);
    }
    bool bound() const { return bound_; }

private:
    std::filesystem::path path_;
    int fd_;
    bool bound_ = false;
};

TEST(ReadWholeFile, RefusesFifosDevicesAndSocketsBeforeReading) {
    const auto fifo = std::filesystem::temp_directory_path() / ("vorlan-fifo-" + std::to_string(::getpid()));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto socket_path = std::filesystem::temp_directory_path() / ("vorlan-socket-" + std::to_string(::getpid()));
    const BoundSocket socket(socket_path);
    ASSERT_TRUE(socket.bound());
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
        // The system refuses to open a socket (ENXIO) before its kind can be asked.
        {socket_path.string(), "I/O error: not a regular file (a socket)"},
    };
    for (WholeFileRead read : WHOLE_FILE_READS) {
        for (const auto& c : cases) {
            auto bytes = read(c.path);
            ASSERT_FALSE(bytes.ok()) << c.path;
            EXPECT_EQ(bytes.error().display(), c.display);
        }
    }
    ::alarm(0);
    // The socket path goes with BoundSocket's destructor when the test returns; the FIFO is
    // removed here.
    std::filesystem::remove(fifo);
}

}  // namespace
}  // namespace vorlan
