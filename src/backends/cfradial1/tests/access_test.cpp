// The netCDF access layer: variable lookup, scalar reads, text and numeric
// attributes and the process-wide lock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backends/cfradial1/backend.hpp"
#include "backends/cfradial1/nc_attributes.hpp"
#include "backends/cfradial1/variables.hpp"
#include "backends/cfradial1/tests/nc_writer.hpp"
#include "testing/testdata.hpp"

namespace vorlan::cfradial1 {
namespace {

using testing::NcWriter;

// Closes the writer first so its data is on disk before the open. An open failure throws, ending
// the test with the error's text instead of going on without a file.
NcFile open_written(NcWriter& w) {
    w.close();
    auto file = NcFile::open(w.path());
    if (!file) throw std::runtime_error(file.error().display());
    return std::move(file).value();
}

// The error's text is the bare variable name; display() adds the kind's prefix.
TEST(CfRadial1Access, AbsentVariableIsMissingVariableNamingIt) {
    NcWriter w;
    NcFile file = open_written(w);
    // The budget is sized from the file, as a read would size it; the lookup fails before anything
    // is charged.
    GridBudget budget(CFRADIAL1_GRID_BOUND, file.size_bytes());
    auto vector = read_f32_vector(file, "nothing", budget);
    ASSERT_FALSE(vector);
    EXPECT_EQ(vector.error().kind, ErrorKind::MissingVariable);
    EXPECT_EQ(vector.error().text, "nothing");
    auto scalar = read_scalar_f64(file, "nothing");
    ASSERT_FALSE(scalar);
    EXPECT_EQ(scalar.error().display(), "Missing required variable: nothing");
}

// A path the library cannot open comes back as a NetCdf error with a nonempty message.
TEST(CfRadial1Access, OpenFailureIsNetCdf) {
    auto file = NcFile::open("/nonexistent/volume.nc");
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().kind, ErrorKind::NetCdf);
    EXPECT_FALSE(file.error().text.empty());
}

// Opening a FIFO or a device through the library could block or read without end, so NcFile::open
// must refuse non-regular files with an Io error first.
TEST(CfRadial1Access, FifosAndDevicesAreRefusedBeforeTheLibraryOpensThem) {
    const auto fifo = std::filesystem::temp_directory_path() / ("vorlan-nc-fifo-" + std::to_string(::getpid()));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(20);  // a regression would block inside nc_open
    for (const std::string& path : {fifo.string(), std::string("/dev/zero")}) {
        auto file = NcFile::open(path);
        ASSERT_FALSE(file) << path;
        EXPECT_EQ(file.error().kind, ErrorKind::Io) << path;
        // rfind at position 0 is a prefix test: the text begins with "not a regular file (" and
        // carries more after it.
        EXPECT_EQ(file.error().text.rfind("not a regular file (", 0), 0u) << file.error().text;
    }
    ::alarm(0);
    std::filesystem::remove(fifo);
}

// A directory fails as an Io error carrying the OS message and errno, not as the library's refusal
// of the format.
TEST(CfRadial1Access, ADirectoryIsRefusedBeforeTheLibraryCallsItAnUnknownFormat) {
    auto file = NcFile::open(std::filesystem::temp_directory_path().string());
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().display(), "I/O error: Is a directory (os error 21)");
    EXPECT_FALSE(is_unknown_format(file.error()));
}

// A plain text file reaches the library, which refuses its format; is_unknown_format is true for
// that error.
TEST(CfRadial1Access, OnlyTheLibrarysRefusalOfTheFormatIsAnUnknownFormat) {
    const auto text = std::filesystem::temp_directory_path() / ("vorlan-nc-text-" + std::to_string(::getpid()));
    std::FILE* out = std::fopen(text.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("radar notes, not a volume\n", out);
    std::fclose(out);
    auto file = NcFile::open(text.string());
    std::filesystem::remove(text);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().display(), "NetCDF error: NetCDF: Unknown file format");
    EXPECT_TRUE(is_unknown_format(file.error()));

    // Neither another library status nor an Io error with the same text counts as an unknown
    // format, so both the kind and the status decide it.
    EXPECT_FALSE(is_unknown_format(netcdf_status_error(NC_EHDFERR)));
    EXPECT_FALSE(is_unknown_format(RadarError::io("NetCDF: Unknown file format")));
}

TEST(CfRadial1Access, ScalarReadTakesTheFirstValueOrTheOnlyOne) {
    NcWriter w;
    // The 1-D variable of 5 values reads as its first value, 4.5; the dimensionless one reads as
    // its only value, at either width.
    w.put(w.var("five", NC_DOUBLE, {w.dim("n5", 5)}), std::vector<double>{4.5, 1, 2, 3, 4});
    w.var("empty", NC_DOUBLE, {w.dim("n0", 0)});
    w.put(w.var("single", NC_INT, {}), std::vector<int>{-7});
    w.put(w.var("plane", NC_DOUBLE, {w.dim("a", 1), w.dim("b", 1)}), std::vector<double>{1});
    NcFile file = open_written(w);

    EXPECT_EQ(read_scalar_f64(file, "five").value(), 4.5);
    EXPECT_EQ(read_scalar_f64(file, "single").value(), -7.0);
    EXPECT_EQ(read_scalar_i32(file, "single").value(), -7);
    // A zero-length variable has no first value, and a 2-D variable, even 1 by 1, is not taken as
    // a scalar; both fail as NetCdf.
    for (const char* name : {"empty", "plane"}) {
        auto value = read_scalar_f64(file, name);
        ASSERT_FALSE(value) << name;
        EXPECT_EQ(value.error().kind, ErrorKind::NetCdf) << name;
    }
}

TEST(CfRadial1Access, GlobalTextAttributeKinds) {
    NcWriter w;
    // Text is cut at its first NUL byte, so "abc\0def" reads as "abc".
    w.att_text(NC_GLOBAL, "cut", std::string("abc\0def", 7));
    w.att_text(NC_GLOBAL, "invalid", "a\xff" "b");
    w.att_string(NC_GLOBAL, "string", "text");
    w.att_ubytes(NC_GLOBAL, "seven", {7});
    w.att_ubytes(NC_GLOBAL, "hi", {0x68, 0x69});
    w.att_double(NC_GLOBAL, "number", 2.5);
    NcFile file = open_written(w);

    // Invalid UTF-8 becomes U+FFFD. NC_STRING, double, absent and slash-qualified names all give
    // no text. A single unsigned byte gives its decimal value, while two give their characters.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"cut", "abc"},          {"invalid", "a\xef\xbf\xbd" "b"},
        {"string", std::nullopt}, {"seven", "7"},
        {"hi", "hi"},            {"number", std::nullopt},
        {"absent", std::nullopt}, {"no_group/cut", std::nullopt},
    };
    // .value() requires the read itself to succeed: an absent or unusable attribute is an empty
    // optional, not an error.
    for (const auto& [name, expected] : cases) EXPECT_EQ(read_global_text(file, name).value(), expected) << name;
}

// Attribute values of one netCDF type, as the bytes nc_put_att takes.
struct AttributeValues {
    nc_type type;
    // count is the number of values, not bytes; bytes holds count * sizeof(T).
    std::size_t count;
    std::vector<unsigned char> bytes;
};

template <class T>
AttributeValues values_of(nc_type type, std::initializer_list<T> values) {
    std::vector<unsigned char> bytes(values.size() * sizeof(T));
    // The memcpy is skipped for an empty list, whose data pointer need not be usable.
    if (values.size() != 0) std::memcpy(bytes.data(), std::data(values), bytes.size());
    return AttributeValues{type, values.size(), std::move(bytes)};
}

// What a single numeric attribute gives as a float fill value.
TEST(CfRadial1Access, SingleValueThatAFloatHoldsExactly) {
    using Limits = std::numeric_limits<float>;
    struct Case {
        const char* name;
        AttributeValues values;
        std::optional<float> expected;
    };
    // A value passes only if a float holds it exactly. 2^24 passes, while 2^24 + 1 needs 25
    // significant bits and fails. INT_MIN is -2^31 and passes; INT_MAX fails. 0xFFFFFF00 has 24
    // significant bits and passes. 0.1 is inexact and 1e300 is out of range, while -infinity and
    // FLT_MAX carry over. Two values, or none, give nothing.
    const Case cases[] = {
        {"byte", values_of<signed char>(NC_BYTE, {-128}), -128.0F},
        {"ubyte", values_of<unsigned char>(NC_UBYTE, {255}), 255.0F},
        {"short", values_of<short>(NC_SHORT, {-32768}), -32768.0F},
        {"ushort", values_of<unsigned short>(NC_USHORT, {65535}), 65535.0F},
        {"int", values_of<int>(NC_INT, {-32767}), -32767.0F},
        {"int_2_24", values_of<int>(NC_INT, {16777216}), 16777216.0F},
        {"int_2_24_plus_1", values_of<int>(NC_INT, {16777217}), std::nullopt},
        {"int_min", values_of<int>(NC_INT, {std::numeric_limits<int>::min()}), -2147483648.0F},
        {"int_max", values_of<int>(NC_INT, {std::numeric_limits<int>::max()}), std::nullopt},
        {"uint_max", values_of<unsigned>(NC_UINT, {std::numeric_limits<unsigned>::max()}), std::nullopt},
        {"uint_high_bits", values_of<unsigned>(NC_UINT, {0xFFFFFF00U}), 4294967040.0F},
        {"int64_min", values_of<long long>(NC_INT64, {std::numeric_limits<long long>::min()}), -0x1p63F},
        {"int64_max", values_of<long long>(NC_INT64, {std::numeric_limits<long long>::max()}), std::nullopt},
        {"int64_2_40_plus_1", values_of<long long>(NC_INT64, {(1LL << 40) + 1}), std::nullopt},
        {"uint64_max", values_of<unsigned long long>(NC_UINT64, {~0ULL}), std::nullopt},
        {"uint64_2_63", values_of<unsigned long long>(NC_UINT64, {1ULL << 63}), 0x1p63F},
        {"float", values_of<float>(NC_FLOAT, {-9999.0F}), -9999.0F},
        {"double", values_of<double>(NC_DOUBLE, {-9999.0}), -9999.0F},
        {"double_float_max", values_of<double>(NC_DOUBLE, {Limits::max()}), Limits::max()},
        {"double_tenth", values_of<double>(NC_DOUBLE, {0.1}), std::nullopt},
        {"double_past_float", values_of<double>(NC_DOUBLE, {1e300}), std::nullopt},
        {"double_infinity", values_of<double>(NC_DOUBLE, {-std::numeric_limits<double>::infinity()}),
         -Limits::infinity()},
        {"two_shorts", values_of<short>(NC_SHORT, {-32768, -32767}), std::nullopt},
        {"no_shorts", values_of<short>(NC_SHORT, {}), std::nullopt},
    };
    NcWriter w;
    // Each case is written as raw bytes of its own netCDF type, so nothing is converted on the way
    // in.
    for (const Case& c : cases) w.att(NC_GLOBAL, c.name, c.values.type, c.values.count, c.values.bytes.data());
    // The NaNs are checked separately because NaN compares unequal to itself.
    w.att_float(NC_GLOBAL, "float_nan", Limits::quiet_NaN());
    w.att_double(NC_GLOBAL, "double_nan", std::numeric_limits<double>::quiet_NaN());
    w.att_text(NC_GLOBAL, "text", "1");
    w.att_string(NC_GLOBAL, "string", "1");
    NcFile file = open_written(w);

    for (const Case& c : cases)
        EXPECT_EQ(read_single_exact_float_attribute(file.id(), NC_GLOBAL, c.name).value(), c.expected) << c.name;
    for (const char* name : {"float_nan", "double_nan"}) {
        const auto value = read_single_exact_float_attribute(file.id(), NC_GLOBAL, name).value();
        ASSERT_TRUE(value) << name;
        EXPECT_TRUE(std::isnan(*value)) << name;
    }
    // Text and string attributes are not parsed as numbers, and an absent attribute gives no value
    // rather than an error.
    for (const char* name : {"text", "string", "absent"})
        EXPECT_EQ(read_single_exact_float_attribute(file.id(), NC_GLOBAL, name).value(), std::nullopt) << name;
}

TEST(CfRadial1Access, ElementCountBeyondTheReadBoundFailsBeforeAllocating) {
    Variable huge;
    huge.name = "huge";
    // 2^20 by 2^20 is 2^40 values, past the read bound, so the count is refused as DataConversion
    // without allocating.
    huge.lengths = {std::size_t{1} << 20, std::size_t{1} << 20};
    auto count = bounded_value_count(huge, huge.lengths);
    ASSERT_FALSE(count);
    EXPECT_EQ(count.error().kind, ErrorKind::DataConversion);
    // 2^40 by 2^40 overflows 64 bits; the count must fail rather than wrap to a product of 0.
    const std::vector<std::size_t> overflowing{std::size_t{1} << 40, std::size_t{1} << 40};
    EXPECT_FALSE(bounded_value_count(huge, overflowing));
}

// Two reads on two threads at once must both finish, each with its own file's data; the 160 and
// 148 rays of sweep 0 tell the two files apart.
TEST(CfRadial1Access, TwoThreadsReadTwoFilesAtOnce) {
    VORLAN_TESTDATA_FILE(first, "cfradial1/cfrad.20211011_201733.023_to_20211011_201745.299_DOW8_RHI.nc");
    VORLAN_TESTDATA_FILE(second, "cfradial1/cfrad.20211011_223602.712_to_20211011_223612.091_DOW8_RHI.nc");
    const CfRadial1Backend backend;
    // The optionals let each thread assign its Result after construction; both are checked only
    // after the joins.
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
