// The netCDF access layer: variable lookup, scalar reads, text attributes
// and the process-wide lock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "backends/cfradial1/backend.hpp"
#include "backends/cfradial1/nc_attributes.hpp"
#include "backends/cfradial1/variables.hpp"
#include "backends/cfradial1/tests/nc_writer.hpp"
#include "testing/testdata.hpp"

namespace vorlan::cfradial1 {
namespace {

using testing::NcWriter;

NcFile open_written(NcWriter& w) {
    w.close();
    auto file = NcFile::open(w.path());
    if (!file) throw std::runtime_error(file.error().display());
    return std::move(file).value();
}

TEST(CfRadial1Access, AbsentVariableIsMissingVariableNamingIt) {
    NcWriter w;
    NcFile file = open_written(w);
    auto vector = read_f32_vector(file, "nothing");
    ASSERT_FALSE(vector);
    EXPECT_EQ(vector.error().kind, ErrorKind::MissingVariable);
    EXPECT_EQ(vector.error().text, "nothing");
    auto scalar = read_scalar_f64(file, "nothing");
    ASSERT_FALSE(scalar);
    EXPECT_EQ(scalar.error().display(), "Missing required variable: nothing");
}

TEST(CfRadial1Access, OpenFailureIsNetCdf) {
    auto file = NcFile::open("/nonexistent/volume.nc");
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().kind, ErrorKind::NetCdf);
    EXPECT_FALSE(file.error().text.empty());
}

TEST(CfRadial1Access, FifosAndDevicesAreRefusedBeforeTheLibraryOpensThem) {
    const auto fifo = std::filesystem::temp_directory_path() / ("vorlan-nc-fifo-" + std::to_string(::getpid()));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(20);  // a regression would block inside nc_open
    for (const std::string& path : {fifo.string(), std::string("/dev/zero")}) {
        auto file = NcFile::open(path);
        ASSERT_FALSE(file) << path;
        EXPECT_EQ(file.error().kind, ErrorKind::Io) << path;
        EXPECT_EQ(file.error().text.rfind("not a regular file (", 0), 0u) << file.error().text;
    }
    ::alarm(0);
    std::filesystem::remove(fifo);
}

TEST(CfRadial1Access, ScalarReadTakesTheFirstValueOrTheOnlyOne) {
    NcWriter w;
    w.put(w.var("five", NC_DOUBLE, {w.dim("n5", 5)}), std::vector<double>{4.5, 1, 2, 3, 4});
    w.var("empty", NC_DOUBLE, {w.dim("n0", 0)});
    w.put(w.var("single", NC_INT, {}), std::vector<int>{-7});
    w.put(w.var("plane", NC_DOUBLE, {w.dim("a", 1), w.dim("b", 1)}), std::vector<double>{1});
    NcFile file = open_written(w);

    EXPECT_EQ(read_scalar_f64(file, "five").value(), 4.5);
    EXPECT_EQ(read_scalar_f64(file, "single").value(), -7.0);
    EXPECT_EQ(read_scalar_i32(file, "single").value(), -7);
    for (const char* name : {"empty", "plane"}) {
        auto value = read_scalar_f64(file, name);
        ASSERT_FALSE(value) << name;
        EXPECT_EQ(value.error().kind, ErrorKind::NetCdf) << name;
    }
}

TEST(CfRadial1Access, GlobalTextAttributeKinds) {
    NcWriter w;
    w.att_text(NC_GLOBAL, "cut", std::string("abc\0def", 7));
    w.att_text(NC_GLOBAL, "invalid", "a\xff" "b");
    w.att_string(NC_GLOBAL, "string", "text");
    w.att_ubytes(NC_GLOBAL, "seven", {7});
    w.att_ubytes(NC_GLOBAL, "hi", {0x68, 0x69});
    w.att_double(NC_GLOBAL, "number", 2.5);
    NcFile file = open_written(w);

    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"cut", "abc"},          {"invalid", "a\xef\xbf\xbd" "b"},
        {"string", std::nullopt}, {"seven", "7"},
        {"hi", "hi"},            {"number", std::nullopt},
        {"absent", std::nullopt}, {"no_group/cut", std::nullopt},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(read_global_text(file, name).value(), expected) << name;
}

TEST(CfRadial1Access, ElementCountBeyondTheReadBoundFailsBeforeAllocating) {
    Variable huge;
    huge.name = "huge";
    huge.lengths = {std::size_t{1} << 20, std::size_t{1} << 20};
    auto count = bounded_value_count(huge, huge.lengths);
    ASSERT_FALSE(count);
    EXPECT_EQ(count.error().kind, ErrorKind::DataConversion);
    const std::vector<std::size_t> overflowing{std::size_t{1} << 40, std::size_t{1} << 40};
    EXPECT_FALSE(bounded_value_count(huge, overflowing));
}

TEST(CfRadial1Access, TwoThreadsReadTwoFilesAtOnce) {
    VORLAN_TESTDATA_FILE(first, "cfradial1/cfrad.20211011_201733.023_to_20211011_201745.299_DOW8_RHI.nc");
    VORLAN_TESTDATA_FILE(second, "cfradial1/cfrad.20211011_223602.712_to_20211011_223612.091_DOW8_RHI.nc");
    const CfRadial1Backend backend;
    std::optional<Result<VolumeData>> a, b;
    std::thread one([&] { a = backend.read(first.string()); });
    std::thread two([&] { b = backend.read(second.string()); });
    one.join();
    two.join();
    ASSERT_TRUE(*a) << a->error().display();
    ASSERT_TRUE(*b) << b->error().display();
    EXPECT_EQ((*a)->sweeps.at(0).coordinates.time.size(), 160U);
    EXPECT_EQ((*b)->sweeps.at(0).coordinates.time.size(), 148U);
}

}  // namespace
}  // namespace vorlan::cfradial1
