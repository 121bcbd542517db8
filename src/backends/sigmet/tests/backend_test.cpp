// Backend operations on crafted files: metadata rules, moment choice between
// 8- and 16-bit data types, sweeps without rays, sweep reads and sniffing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "backends/sigmet/backend.hpp"
#include "backends/sigmet/metadata.hpp"
#include "backends/sigmet/tests/iris_fixture.hpp"

namespace vorlan::sigmet {
namespace {

using testing::DataHeaderSpec;
using testing::IrisFile;
using testing::TASK;
using testing::write_temp;

// Each test gets its own scratch folder for the files it writes through write(), and a
// default-constructed backend that can only be called through its const member functions.
class SigmetBackendTest : public ::testing::Test {
protected:
    // remove_all also returns without error when no file was written and the folder was never
    // created.
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string write(const std::string& name, const std::vector<std::byte>& bytes) {
        return write_temp(folder_, name, bytes);
    }

    // The process id and the running test's name keep apart the folders of parallel test processes
    // and of separate tests; gtest builds the fixture while the test runs, so the name is that
    // test's own.
    const std::filesystem::path folder_ =
        std::filesystem::temp_directory_path() /
        ("vorlan-sigmet-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    const SigmetBackend backend{};
};

// Sweep 0 holds DB_DBZ, sweep 1 only DB_DBZ2 (8 bits, then 16 bits per bin).
IrisFile eight_then_sixteen_bit_file() {
    IrisFile file;
    file.set_data_types({2, 9});
    // Besides DB_DBZ, this sweep lists DB_DBZ2 with bits_per_bin 4 and gives it no rays: the loop
    // below writes only four rays, all packed as 8-bit DB_DBZ bins.
    file.begin_sweep(1, {{.data_type = 2}, {.data_type = 9, .bits_per_bin = 4}});
    // Azimuth words 0x4000·(3 − r) give 270, 180, 90 and 0 degrees, while the time offsets run 0
    // to 3, so the two run in opposite directions; each ray's two bin words pack four 8-bit
    // values.
    for (std::uint16_t r = 0; r < 4; ++r) file.ray(static_cast<std::uint16_t>(0x4000 * (3 - r)), 0, static_cast<std::uint16_t>(0x4000 * (3 - r)), r, {0x4240, 0x4644});
    // The widths swap here: DB_DBZ gets the 4-bit header and DB_DBZ2 gets the 16-bit rays.
    file.begin_sweep(2, {{.data_type = 2, .bits_per_bin = 4}, {.data_type = 9, .bits_per_bin = 16}});
    // Bins 32768 + 100·k, read as hundredths centred on 32768, give the same 0, 1, 2, 3 as sweep
    // 0.
    for (std::uint16_t r = 0; r < 4; ++r) file.ray(0, 0, 0, 0, {32768, 32868, 32968, 33068});
    return file;
}

TEST_F(SigmetBackendTest, VolumeMetadataAndSweepRecords) {
    IrisFile file = eight_then_sixteen_bit_file();
    auto volume = backend.read_bytes(file.bytes());
    ASSERT_TRUE(volume.ok()) << volume.error().display();
    const VolumeMetadata& metadata = volume->metadata;
    EXPECT_EQ(metadata.instrument_name, "SITE");
    EXPECT_EQ(metadata.institution, "Vaisala / SIGMET");
    EXPECT_EQ(metadata.platform_type, PlatformType::Fixed);
    EXPECT_EQ(metadata.sweep_group_names, (std::vector<std::string>{"sweep_0", "sweep_1"}));
    // Fixed angle word 0x0100 is 256/65536 of a turn, which is 1.40625 degrees, in both sweeps.
    EXPECT_EQ(metadata.sweep_fixed_angles, (std::vector<double>{1.40625, 1.40625}));
    // scan_name, scan_mode and iris_version all come from fixture defaults; PPI follows from
    // antenna scan mode 4.
    EXPECT_EQ(metadata.attributes, (std::unordered_map<std::string, std::string>{
                                       {"scan_name", "TASK"}, {"scan_mode", "PPI"}, {"iris_version", "8.12"}}));
    ASSERT_TRUE(metadata.sigmet_attrs);
    EXPECT_EQ(metadata.sigmet_attrs->prf_low_hz, 0.0f);
    EXPECT_EQ(metadata.sigmet_attrs->scan_mode, "PPI");
    EXPECT_FALSE(metadata.nexrad_attrs);

    ASSERT_EQ(volume->sweeps.size(), 2u);
    const SweepData& first = volume->sweeps[0];
    EXPECT_EQ(first.metadata.sweep_number, 0u);
    // Antenna scan mode 4 maps to the PPI code, and the PPI code becomes azimuth surveillance.
    EXPECT_EQ(first.metadata.sweep_mode, SweepMode::AzimuthSurveillance);
    EXPECT_EQ(first.metadata.sigmet_attrs->sweep_mode, "azimuth_surveillance");
    // The rays were written at 270, 180, 90 and 0 degrees but come back in ascending azimuth; the
    // times below show that each ray keeps its own offset.
    EXPECT_EQ(first.coordinates.azimuth, (std::vector<float>{0.0f, 90.0f, 180.0f, 270.0f}));
    // t0 is the data header's date plus its 3600 s; each ray adds its time offset word, so the ray
    // at azimuth 0, which has offset 3, comes first at t0 + 3.
    const double t0 = 1704157200.0;
    EXPECT_EQ(first.coordinates.time, (std::vector<double>{t0 + 3, t0 + 2, t0 + 1, t0}));
    // First bin 100000 cm and step 25000 cm give 1000 m, then 250 m more for each of the 4 bins.
    EXPECT_EQ(first.coordinates.range, (std::vector<float>{1000.0f, 1250.0f, 1500.0f, 1750.0f}));
    const MomentData& dbzh = first.moments.at("DBZH");
    EXPECT_EQ(dbzh.units, "dBZ");
    EXPECT_EQ(dbzh.standard_name, "radar_equivalent_reflectivity_factor_h");
    // With scale 1, offset 0 and a NaN fill, data already holds physical values rather than raw
    // codes.
    EXPECT_TRUE(std::isnan(*dbzh.fill_value));
    EXPECT_EQ(dbzh.scale_factor, 1.0f);
    EXPECT_EQ(dbzh.add_offset, 0.0f);
    // memcpy stores the words 0x4240 and 0x4644 as the bytes 64, 66, 68, 70 on a little-endian
    // host; half-dBZ steps counted from 64 turn these into 0, 1, 2, 3, which shows that the low
    // byte is the first bin.
    EXPECT_EQ(std::vector<float>(dbzh.data.row(0), dbzh.data.row(0) + 4), (std::vector<float>{0, 1, 2, 3}));
}

// Each sweep takes a moment from the data types it holds: DB_DBZ in sweep 0,
// DB_DBZ2 in sweep 1, alike in every read path.
TEST_F(SigmetBackendTest, EverySweepUsesTheCodesOfThatSweepAlone) {
    IrisFile file = eight_then_sixteen_bit_file();
    const std::string path = write("two.raw", file.bytes());
    const std::vector<float> values = {0, 1, 2, 3};
    // Copies the first four gates of the first ray of DBZH.
    const auto first_row = [](const SweepData& sweep) {
        const Grid<float>& dbzh = sweep.moments.at("DBZH").data;
        return std::vector<float>(dbzh.row(0), dbzh.row(0) + 4);
    };
    // The read from a path and the read from memory must agree on both sweeps.
    for (const auto& volume : {backend.read(path), backend.read_bytes(file.bytes())}) {
        ASSERT_TRUE(volume.ok()) << volume.error().display();
        for (const SweepData& sweep : volume->sweeps) EXPECT_EQ(first_row(sweep), values) << sweep.metadata.sweep_number;
    }
    // read_sweep takes zero-based indexes and reports them as sweep_number, even though the record
    // headers number the sweeps 1 and 2.
    for (std::uint64_t index : {0u, 1u}) {
        auto sweep = backend.read_sweep(path, index);
        ASSERT_TRUE(sweep.ok()) << sweep.error().display();
        EXPECT_EQ(sweep->metadata.sweep_number, index);
        EXPECT_EQ(first_row(*sweep), values);
    }
    // With only two sweeps, index 2 is past the end and is refused with this exact text.
    auto beyond = backend.read_sweep(path, 2);
    ASSERT_FALSE(beyond.ok());
    EXPECT_EQ(beyond.error().display(), "Invalid sweep index: 2");
}

TEST_F(SigmetBackendTest, EightBitTypeSuppliesAMomentBothTypesCarry) {
    IrisFile file;
    // Sweep count 1 makes the one sweep written here the whole volume, in place of the fixture's
    // 2.
    file.set_data_types({2, 9}).put<std::int16_t>(TASK + 938, 1);
    file.begin_sweep(1, {{.data_type = 2}, {.data_type = 9, .bits_per_bin = 16}});
    // The rays alternate: a DB_DBZ ray reading 0 to 3, then a 16-bit DB_DBZ2 ray of 33768, which
    // would read 10 as hundredths from 32768. Row 3 still reads 0 to 3, so DBZH comes from the
    // 8-bit type.
    for (int r = 0; r < 4; ++r) file.ray(0, 0, 0, 0, {0x4240, 0x4644}).ray(0, 0, 0, 0, {33768, 33768, 33768, 33768});
    auto volume = backend.read_bytes(file.bytes());
    ASSERT_TRUE(volume.ok()) << volume.error().display();
    const Grid<float>& dbzh = volume->sweeps.at(0).moments.at("DBZH").data;
    EXPECT_EQ(std::vector<float>(dbzh.row(3), dbzh.row(3) + 4), (std::vector<float>{0, 1, 2, 3}));
}

TEST_F(SigmetBackendTest, SweepWithoutRaysFailsReadsButNotScans) {
    IrisFile file;
    file.begin_sweep(1, {{}});
    for (int r = 0; r < 4; ++r) file.ray(0, 0, 0, 0, {0x4240, 0x4644});
    // rays_per_360 0 leaves this sweep without ray slots; its angle word 0x2000 is 45 degrees, its
    // date is one day after the first sweep's, and no rays follow it.
    file.begin_sweep(2, {{.rays_per_360 = 0, .fixed_angle = 0x2000, .ymd = {2024, 1, 3}}});
    const std::string path = write("norays.raw", file.bytes());
    // scan still succeeds here and reports both sweeps from their headers.
    auto scanned = backend.scan(path);
    ASSERT_TRUE(scanned.ok()) << scanned.error().display();
    EXPECT_EQ(scanned->sweep_fixed_angles, (std::vector<double>{1.40625, 45.0}));
    // The last sweep starts one day after the volume start at the same 3600 s, so the coverage
    // ends 86400 s later.
    EXPECT_EQ(scanned->time_coverage_end.unix_seconds(), 1704157200 + 86400);
    for (const auto& result : {backend.read(path), backend.read_bytes(file.bytes())}) {
        ASSERT_FALSE(result.ok());
        // The message names the zero-based sweep 1 and gives offset 0.
        EXPECT_EQ(result.error().display(), "Malformed record at offset 0: sweep 1 has no rays");
    }
    // RECORD + 12 + 26 is rays_per_360 in the first sweep's first data header: past the 12-byte
    // record header, then the field at 26. After this, reading sweep 0 alone fails as well.
    file.put<std::int16_t>(testing::RECORD + 12 + 26, 0);  // first sweep loses its slots too
    EXPECT_FALSE(backend.read_sweep(write("first.raw", file.bytes()), 0).ok());
}

TEST_F(SigmetBackendTest, RhiSweepsSortByElevation) {
    IrisFile file;
    // Antenna scan mode 2 is RHI, and sweep count 1 limits the walk to the one sweep written.
    file.put<std::uint16_t>(TASK + 932, 2).put<std::int16_t>(TASK + 938, 1).begin_sweep(1, {{}});
    // Read as signed binary angles, the elevation words give 5.625, −16/65536·360 = −0.087890625,
    // 4.21875 and 1.40625 degrees; the expected list is these values in ascending order.
    for (std::uint16_t el : {0x0400, 0xFFF0, 0x0300, 0x0100}) file.ray(0x1000, el, 0x1000, 0, {0x4240, 0x4644});
    auto volume = backend.read_bytes(file.bytes());
    ASSERT_TRUE(volume.ok()) << volume.error().display();
    EXPECT_EQ(volume->metadata.attributes.at("scan_mode"), "RHI");
    const SweepData& sweep = volume->sweeps.at(0);
    EXPECT_EQ(sweep.metadata.sweep_mode, SweepMode::ElevationSurveillance);
    EXPECT_EQ(sweep.metadata.sigmet_attrs->sweep_mode, "rhi");
    EXPECT_EQ(sweep.coordinates.elevation, (std::vector<float>{-0.087890625f, 1.40625f, 4.21875f, 5.625f}));
}

TEST_F(SigmetBackendTest, InstrumentNameFallsBackToTheSourceStem) {
    IrisFile file;
    // Sixteen spaces at the site name trim to empty, which forces the fallback; sweep count 0
    // leaves no sweeps to read.
    file.put_text(12 + 150, std::string(16, ' ')).put<std::int16_t>(TASK + 938, 0);
    auto from_path = backend.scan(write("KXYZ_20240101.RAWA", file.bytes()));
    ASSERT_TRUE(from_path.ok()) << from_path.error().display();
    // Only the last extension is dropped, which is .RAWA here.
    EXPECT_EQ(from_path->instrument_name, "KXYZ_20240101");
    EXPECT_TRUE(from_path->sweep_group_names.empty());
    // With no sweeps, the time coverage ends where it starts.
    EXPECT_EQ(from_path->time_coverage_end, from_path->time_coverage_start);
    // A name made only of a dot and an extension keeps the whole name as its stem.
    EXPECT_EQ(backend.scan(write(".raw", file.bytes()))->instrument_name, ".raw");
    auto from_bytes = backend.read_bytes(file.bytes());
    ASSERT_TRUE(from_bytes.ok());
    // An in-memory read has no path, so the name falls back to the literal <bytes>.
    EXPECT_EQ(from_bytes->metadata.instrument_name, "<bytes>");
    EXPECT_TRUE(from_bytes->sweeps.empty());

    // A trailing "." component is skipped, while "..", a bare root, an empty source and a name
    // holding the byte 0xFF, which is never valid UTF-8, all give UNKN.
    const std::pair<const char*, const char*> stems[] = {
        {"a.b.raw", "a.b"}, {"dir/file", "file"}, {"dir/x.raw/.", "x"}, {"/", "UNKN"},
        {"dir/..", "UNKN"}, {"", "UNKN"}, {"bad\xFF.raw", "UNKN"},
    };
    for (const auto& [source, stem] : stems) EXPECT_EQ(source_stem(source), stem) << source;
}

TEST_F(SigmetBackendTest, SniffsIdentifiersAndExtensions) {
    const auto sniff = [&](std::initializer_list<unsigned> head) {
        std::vector<std::byte> bytes;
        for (unsigned b : head) bytes.push_back(std::byte(b));
        return backend.sniff_bytes(bytes);
    };
    // Identifier 23 (0x17) or 27 (0x1B) as a little-endian 16-bit word passes; a single byte, any
    // other low byte, or a nonzero high byte fails.
    EXPECT_TRUE(sniff({0x17, 0x00}));
    EXPECT_TRUE(sniff({0x1B, 0x00, 0x55}));
    EXPECT_FALSE(sniff({0x17}));
    EXPECT_FALSE(sniff({0x18, 0x00}));
    EXPECT_FALSE(sniff({0x17, 0x01}));
    // The extensions .RAW and .iris pass on the name alone, with no file there to read; .RAWA does
    // not pass.
    EXPECT_TRUE(backend.sniff("/nowhere/volume.RAW"));
    EXPECT_TRUE(backend.sniff("/nowhere/volume.iris"));
    EXPECT_FALSE(backend.sniff("/nowhere/volume.RAWA"));
    // A name without an extension passes on its content, which here is the fixture's ingest
    // header.
    EXPECT_TRUE(backend.sniff(write("noext", IrisFile().bytes())));
    EXPECT_EQ(backend.name(), "sigmet");
    EXPECT_EQ(backend.description(), "Vaisala SIGMET / IRIS RAW (ICD 2620002AA)");
}

TEST_F(SigmetBackendTest, MissingFileIsAnIoError) {
    // A path that cannot be opened reports the Io kind rather than a format error.
    auto result = backend.read("/nonexistent/volume.raw");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, ErrorKind::Io);
}

}  // namespace
}  // namespace vorlan::sigmet
