// The classic header check: files the library writes and the recorded files
// pass and open; headers whose counts or data the file cannot hold are refused
// before the library sees them, naming the field.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <string>

#include "backends/cfradial1/classic_header.hpp"
#include "backends/cfradial1/nc_file.hpp"
#include "backends/cfradial1/tests/nc_writer.hpp"
#include "backends/nexrad/decode/tests/byte_builder.hpp"
#include "testing/testdata.hpp"
#include "util/input_file.hpp"

namespace vorlan::cfradial1 {
namespace {

using nexrad::testing::Bytes;
using testing::NcWriter;

// The check as NcFile::open makes it, on the file opened for input.
Result<void> check_file(const std::string& path) {
    auto input = open_input_file(path);
    if (!input) return input.error();
    return check_classic_header(input->descriptor.get(), input->size_bytes);
}

class ClassicHeader : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("vorlan-classic-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string write(const Bytes& bytes) {
        const auto path = dir_ / ("header" + std::to_string(serial_++) + ".nc");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.bytes().data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    std::filesystem::path dir_;
    int serial_ = 0;
};

// What a hand-made CDF-1 file declares; the defaults describe the bytes that
// are really there: dimension x of 3, a global text attribute title = "radar",
// and an int variable v(x) without attributes, with its 12 data bytes.
struct Declared {
    std::uint32_t dimension_tag = 0x0A;
    std::uint32_t dimensions = 1;
    std::uint32_t dimension_name = 1;
    std::uint32_t global_attributes = 1;
    std::uint32_t attribute_type = 2;
    std::uint32_t attribute_values = 5;
    std::uint32_t variables = 1;
    std::uint32_t rank = 1;
    std::uint32_t variable_attributes = 0;  // in an absent list
    std::size_t length = SIZE_MAX;          // cut the file to this many bytes
};

Bytes cdf1_file(const Declared& d) {
    Bytes b;
    b.text("CDF").u8(1).u32(0);
    b.u32(d.dimension_tag).u32(d.dimensions).u32(d.dimension_name).text("x").zeros(3).u32(3);
    b.u32(0x0C).u32(d.global_attributes).u32(5).text("title").zeros(3);
    b.u32(d.attribute_type).u32(d.attribute_values).text("radar").zeros(3);
    b.u32(0x0B).u32(d.variables).u32(1).text("v").zeros(3).u32(d.rank).u32(0);
    b.u32(0).u32(d.variable_attributes).u32(4).u32(12).u32(108);
    b.u32(1).u32(2).u32(3);
    if (d.length >= b.size()) return b;
    Bytes cut;
    cut.append(std::span<const std::byte>(b.bytes()).first(d.length));
    return cut;
}

TEST_F(ClassicHeader, HandMadeFileIsReadByTheLibrary) {
    const std::string path = write(cdf1_file({}));
    EXPECT_TRUE(check_file(path));
    auto file = NcFile::open(path);
    EXPECT_TRUE(file) << file.error().display();
}

TEST_F(ClassicHeader, CountsTheFileCannotHoldAreRefusedNamingTheField) {
    struct Case {
        Declared declared;
        const char* text;
    };
    const Case cases[] = {
        {{.dimensions = 0x7fffffff},
         "number of dimensions (2147483647) at byte 12 is more than the 104 bytes left in the file can hold"},
        {{.dimension_name = 0x40000000}, "name length of dimension 0 (1073741824) at byte 16 is more than"},
        {{.dimension_name = 98, .length = 119}, "padded name of dimension 0 (100) at byte 20 is more than the 99 bytes"},
        {{.global_attributes = 9}, "number of global attributes (9) at byte 32"},
        {{.attribute_values = 0xffffffff}, "number of values of global attribute 0 (4294967295) at byte 52"},
        {{.attribute_type = 3, .attribute_values = 31, .length = 118},
         "value bytes of global attribute 0 (64) at byte 56 is more than the 62 bytes"},
        {{.variables = 5}, "number of variables (5) at byte 68"},
        {{.rank = 12}, "number of dimensions of variable 0 (12) at byte 80"},
        {{.attribute_type = 99}, "the type of global attribute 0 at byte 48 is the unknown type 99"},
        {{.dimension_tag = 7}, "the dimension list at byte 8 has the unknown tag 7"},
        {{.dimension_tag = 0}, "the absent dimension list at byte 8 counts 1 elements"},
        {{.length = 102}, "the file ends inside the size of variable 0 at byte 100"},
        {{.length = 6}, "the file ends inside the number of records at byte 4"},
        {{.length = 116}, "the data of variable 0 (v), 12 bytes from byte 108, ends past the 116 bytes of the file"},
    };
    for (const Case& c : cases) {
        const std::string path = write(cdf1_file(c.declared));
        auto checked = check_file(path);
        ASSERT_FALSE(checked) << c.text;
        EXPECT_EQ(checked.error().kind, ErrorKind::NetCdf);
        EXPECT_NE(checked.error().display().find(c.text), std::string::npos) << checked.error().display();
        // NcFile::open asks before the library does.
        auto opened = NcFile::open(path);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().display(), checked.error().display());
    }
}

// The library copies a name whole into the caller's NC_MAX_NAME + 1 bytes:
// a CDF-1 file whose one variable, an int v(x) with x of 3, has a name of
// `name_bytes` that the file really holds.
Bytes long_name_file(std::size_t name_bytes) {
    const std::size_t padded = name_bytes + (4 - name_bytes % 4) % 4;
    Bytes b;
    b.text("CDF").u8(1).u32(0);
    b.u32(0x0A).u32(1).u32(1).text("x").zeros(3).u32(3);
    b.u32(0).u32(0);
    b.u32(0x0B).u32(1).u32(static_cast<std::uint32_t>(name_bytes)).text(std::string(name_bytes, 'v'));
    b.zeros(padded - name_bytes).u32(1).u32(0).u32(0).u32(0).u32(4).u32(12);
    b.u32(static_cast<std::uint32_t>(b.size() + 4)).u32(1).u32(2).u32(3);
    return b;
}

TEST_F(ClassicHeader, NamesLongerThanTheLibraryHandsOutAreRefused) {
    const std::string longest = write(long_name_file(NC_MAX_NAME));
    EXPECT_TRUE(check_file(longest));
    auto file = NcFile::open(longest);
    ASSERT_TRUE(file) << file.error().display();
    char name[NC_MAX_NAME + 1];
    ASSERT_EQ(locked([&] { return nc_inq_varname(file->id(), 0, name); }), NC_NOERR);
    EXPECT_EQ(std::string(name), std::string(NC_MAX_NAME, 'v'));

    auto refused = NcFile::open(write(long_name_file(NC_MAX_NAME + 1)));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(),
              "NetCDF error: classic netCDF header: name length of variable 0 (257) at byte 44 is more than the 256 "
              "bytes a netCDF name may have");
}

TEST_F(ClassicHeader, SixtyFourBitCountsOfCdf5AreBoundToo) {
    Bytes b;
    b.text("CDF").u8(5).u64(0).u32(0x0A).u64(UINT64_MAX).zeros(64);
    auto checked = check_file(write(b));
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().display(),
              "NetCDF error: classic netCDF header: number of dimensions (18446744073709551615) at byte 16 is more "
              "than the 64 bytes left in the file can hold");
}

// A CDF-5 file of dimensions x and y, as long as given, and one variable
// v(x, y) of `type` (v(y) when x is 0, the record dimension) with its data,
// if it has any, past the header: no record is stored.
Bytes cdf5_file(std::uint64_t x, std::uint64_t y, std::uint32_t type) {
    Bytes b;
    b.text("CDF").u8(5).u64(0);
    b.u32(0x0A).u64(2).u64(1).text("x").zeros(3).u64(x).u64(1).text("y").zeros(3).u64(y);
    b.u32(0).u64(0);
    b.u32(0x0B).u64(1).u64(1).text("v").zeros(3).u64(2).u64(0).u64(1);
    b.u32(0).u64(0).u32(type).u64(8);
    b.u64(b.size() + 8);
    return b.zeros(64);
}

// The library grows a variable's size dimension by dimension and divides by
// it: a type of no size, or a size wrapping 64 bits to 0, ends the process.
TEST_F(ClassicHeader, VariablesTheLibraryCannotSizeAreRefusedNamingTheVariable) {
    constexpr std::uint64_t two_to_62 = std::uint64_t{1} << 62;
    struct Case {
        std::uint64_t x, y;
        std::uint32_t type;
        const char* text;
    };
    const Case cases[] = {
        {3, 2, NC_STRING, "the type of variable 0 (v) at byte 136 is the unknown type 12"},
        {3, 2, 0, "the type of variable 0 (v) at byte 136 is the unknown type 0"},
        {2 * two_to_62, 2, NC_DOUBLE, "the size of variable 0 (v), 9223372036854775808 x 2 x 8 bytes, does not fit in 63 bits"},
        {0, 2 * two_to_62, NC_BYTE, "the size per record of variable 0 (v), 9223372036854775808 x 1 bytes, does not fit in 63 bits"},
        {0, two_to_62, NC_SHORT, "the size per record of variable 0 (v), 4611686018427387904 x 2 bytes, does not fit in 63 bits"},
    };
    for (const Case& c : cases) {
        auto opened = NcFile::open(write(cdf5_file(c.x, c.y, c.type)));
        ASSERT_FALSE(opened) << c.text;
        EXPECT_EQ(opened.error().kind, ErrorKind::NetCdf);
        EXPECT_EQ(opened.error().display(), std::string("NetCDF error: classic netCDF header: ") + c.text);
    }

    // Records of 2^63 - 1 bytes fit: the library refuses them itself, and a
    // record variable of 2^43 bytes a record, none stored, opens.
    EXPECT_TRUE(check_file(write(cdf5_file(0, INT64_MAX, NC_BYTE))));
    EXPECT_FALSE(NcFile::open(write(cdf5_file(0, INT64_MAX, NC_BYTE))));
    const std::string large = write(cdf5_file(0, std::uint64_t{1} << 41, NC_INT));
    EXPECT_TRUE(check_file(large));
    auto file = NcFile::open(large);
    EXPECT_TRUE(file) << file.error().display();
}

TEST_F(ClassicHeader, OtherFilesPassUnread) {
    Bytes hdf5;
    hdf5.u8(0x89).text("HDF\r\n").u8(0x1a).u8(0x0a).zeros(8);
    Bytes cdf3;
    cdf3.text("CDF").u8(3).u32(0xffffffff);
    for (const Bytes& b : {hdf5, cdf3, Bytes().text("CD")}) EXPECT_TRUE(check_file(write(b)));
    // A directory never reaches the check: it is refused as one first.
    auto directory = check_file(dir_.string());
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.error().display(), "I/O error: Is a directory (os error 21)");
}

// Every format the library writes classic headers in, with every attribute
// type it allows there, names of one to eight bytes, an unlimited dimension, a
// scalar and attributes on variables.
TEST_F(ClassicHeader, FilesTheLibraryWritesPass) {
    for (const int format : {0, NC_64BIT_OFFSET, NC_64BIT_DATA}) {
        NcWriter w(format);
        const int time = w.dim("time", NC_UNLIMITED);
        const int range = w.dim("range", 7);
        const int ab = w.dim("ab", 2);
        const int moment = w.var("DBZH", NC_SHORT, {time, range});
        w.var("scalar", NC_DOUBLE, {});
        w.var("ab_abc", NC_BYTE, {ab, range, ab});
        const double doubles[] = {1.5, -2};
        const int ints[] = {7, 8, 9};
        const signed char byte_values[] = {1, 2, 3};
        w.att(NC_GLOBAL, "t", NC_CHAR, 3, "abc");
        w.att(NC_GLOBAL, "doubles", NC_DOUBLE, 2, doubles);
        w.att(NC_GLOBAL, "byte", NC_BYTE, 3, byte_values);
        w.att(moment, "scale_factor", NC_FLOAT, 1, std::array<float, 1>{0.5f}.data());
        w.att(moment, "ints_", NC_INT, 3, ints);
        w.att_short(moment, "_FillValue", -32768);
        if (format == NC_64BIT_DATA) {
            const unsigned long long wide[] = {1, 2};
            w.att(moment, "u64", NC_UINT64, 2, wide);
            w.att(moment, "ubyte", NC_UBYTE, 3, byte_values);
            w.att(NC_GLOBAL, "u16", NC_USHORT, 1, std::array<unsigned short, 1>{9}.data());
        }
        // The one record variable: records of 14 bytes, packed unpadded.
        w.put_first(moment, {3, 7}, std::vector<double>(21, 4.0));
        w.close();
        auto checked = check_file(w.path());
        EXPECT_TRUE(checked) << format << ": " << checked.error().display();
        EXPECT_TRUE(NcFile::open(w.path())) << format;
    }
}

// The library reads data past the end of the file as zeros: a header that
// places records or a variable there is refused, however few bytes it takes.
TEST_F(ClassicHeader, DataPastTheEndOfTheFileIsRefusedNamingTheVariable) {
    NcWriter w(0);
    const int time = w.dim("time", NC_UNLIMITED);
    const int range = w.dim("range", 3);
    const int time_variable = w.var("time", NC_DOUBLE, {time});
    const int moment = w.var("DBZH", NC_SHORT, {time, range});
    w.put_first(time_variable, {4}, {0, 1, 2, 3});
    w.put_first(moment, {4, 3}, std::vector<double>(12, 7.0));
    w.close();
    std::ifstream in(w.path(), std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Bytes as_written;
    as_written.text(whole);
    ASSERT_TRUE(check_file(write(as_written)));

    // Four records of 8 + 6 bytes, each padded to 4, end the file; the last
    // two bytes are padding, which may go.
    const std::string records_at = std::to_string(whole.size() - 4 * 16);
    Bytes unpadded;
    unpadded.text(std::string_view(whole).substr(0, whole.size() - 2));
    EXPECT_TRUE(check_file(write(unpadded)));
    std::string many_records = whole;
    many_records.replace(4, 4, std::string("\x01\x00\x00\x28", 4));  // 16777256
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {whole.substr(0, whole.size() - 3),
         "the data of variable 1 (DBZH), 4 records of 6 bytes every 16 bytes from byte " +
             std::to_string(whole.size() - 4 * 16 + 8) + ", ends past the " + std::to_string(whole.size() - 3) +
             " bytes of the file"},
        {many_records, "the data of variable 0 (time), 16777256 records of 8 bytes every 16 bytes from byte " +
                           records_at + ", ends past the " + std::to_string(whole.size()) + " bytes of the file"},
    };
    for (const Case& c : cases) {
        Bytes bytes;
        bytes.text(c.bytes);
        auto opened = NcFile::open(write(bytes));
        ASSERT_FALSE(opened) << c.text;
        EXPECT_EQ(opened.error().kind, ErrorKind::NetCdf);
        EXPECT_EQ(opened.error().display(), "NetCDF error: classic netCDF header: " + c.text);
    }
}

TEST(ClassicHeaderRealFiles, EveryRecordedCfRadial1FileStillOpens) {
    VORLAN_TESTDATA_FILE(folder, "cfradial1");
    int classic = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string path = entry.path().string();
        std::ifstream head(path, std::ios::binary);
        std::string magic(3, '\0');
        head.read(magic.data(), 3);
        classic += magic == "CDF";
        auto checked = check_file(path);
        EXPECT_TRUE(checked) << path << ": " << checked.error().display();
        auto file = NcFile::open(path);
        EXPECT_TRUE(file) << path << ": " << file.error().display();
    }
    EXPECT_GE(classic, 1);
}

TEST(ClassicHeaderRealFiles, HeaderWithHugeCountsFailsFastBeforeTheLibrary) {
    const auto testdata = vorlan::testing::testdata_dir();
    if (!testdata) GTEST_SKIP() << "test data folder not found (set VORLAN_TESTDATA)";
    const auto path = *testdata / ".." / "bad-input" / "cfradial1-classic-header-oom.nc";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "missing: " << path;
    auto opened = NcFile::open(path.string());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, ErrorKind::NetCdf);
    EXPECT_NE(opened.error().text.find("classic netCDF header: "), std::string::npos) << opened.error().text;
}

}  // namespace
}  // namespace vorlan::cfradial1
