// The recorded IRIS RAW files: header facts, moment inventories, ray order,
// the same volume from a path and from memory, and the product file that is
// not a RAW file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "backends/sigmet/backend.hpp"
#include "testing/testdata.hpp"

namespace vorlan::sigmet {
namespace {

// Keys go into a sorted set so the comparison with a literal set ignores the order the moments are
// stored in.
std::set<std::string> moment_names(const SweepData& sweep) {
    std::set<std::string> names;
    for (const auto& [name, moment] : sweep.moments) names.insert(name);
    return names;
}

// Shapes must match first; cells then compare with NaN matching NaN, since NaN is unequal to
// itself under ==.
bool same_grid(const Grid<float>& a, const Grid<float>& b) {
    if (a.rows() != b.rows() || a.columns() != b.columns()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const float x = a.data()[i], y = b.data()[i];
        if (!(x == y || (std::isnan(x) && std::isnan(y)))) return false;
    }
    return true;
}

// scan gives header facts without the moments; read then gives the full sweep, whose moment set is
// pinned exactly.
TEST(SigmetRealFiles, SixteenBitPpiWithAnUnhandledType) {
    VORLAN_TESTDATA_FILE(path, "sigmet/SUR210819000227.RAWKPJV");
    const SigmetBackend backend;
    auto metadata = backend.scan(path.string());
    // ASSERT stops the test here, since every later line dereferences the result; the streamed
    // display shows why the read failed.
    ASSERT_TRUE(metadata.ok()) << metadata.error().display();
    EXPECT_EQ(metadata->instrument_name, "Surgavere, Radar");
    EXPECT_EQ(metadata->time_coverage_start.format_iso_seconds(), "2021-08-19T00:02:27Z");
    // sigmet_attrs may be empty; it is asserted before being dereferenced.
    ASSERT_TRUE(metadata->sigmet_attrs);
    EXPECT_EQ(metadata->sigmet_attrs->iris_version, "9.0");
    EXPECT_EQ(metadata->sigmet_attrs->task_name, "PPI1_H");
    EXPECT_EQ(metadata->sigmet_attrs->prf_hz, 570.0f);
    EXPECT_EQ(metadata->sigmet_attrs->scan_mode, "PPI");
    EXPECT_EQ(metadata->sweep_fixed_angles.size(), 1u);

    auto volume = backend.read(path.string());
    ASSERT_TRUE(volume.ok()) << volume.error().display();
    const SweepData& sweep = volume->sweeps.at(0);
    EXPECT_EQ(moment_names(sweep), (std::set<std::string>{"DBTH", "DBZH", "KDP", "PHIDP", "RHOHV", "SNRH", "SQIH",
                                                          "VRADH", "WRADH", "ZDR"}));
    // 359 of the 360 slots per 360 degrees were written: one row per ray.
    const auto& azimuth = sweep.coordinates.azimuth;
    ASSERT_EQ(azimuth.size(), 359u);
    EXPECT_EQ(sweep.coordinates.range.size(), 833u);
    // No ray may lack an azimuth or elevation, and azimuths must come out in ascending order.
    EXPECT_TRUE(std::ranges::none_of(azimuth, [](float a) { return std::isnan(a); }));
    EXPECT_TRUE(std::ranges::none_of(sweep.coordinates.elevation, [](float e) { return std::isnan(e); }));
    EXPECT_TRUE(std::is_sorted(azimuth.begin(), azimuth.end()));
    // Raw 0 is no data (not -327.68 dBZ), and SNR is in the centred 16-bit form.
    const Grid<float>& dbzh = sweep.moments.at("DBZH").data;
    // A cell below -327 would mean raw 0 was decoded as a value; NaN cells compare false and pass.
    EXPECT_TRUE(std::none_of(dbzh.data(), dbzh.data() + dbzh.size(), [](float v) { return v < -327.0f; }));
    const Grid<float>& snr = sweep.moments.at("SNRH").data;
    EXPECT_TRUE(std::all_of(snr.data(), snr.data() + snr.size(),
                            [](float v) { return std::isnan(v) || (v > -60.0f && v < 80.0f); }));
}

TEST(SigmetRealFiles, EightBitTenSweepVolume) {
    VORLAN_TESTDATA_FILE(path, "sigmet/cor-main131125105503.RAW2049");
    const SigmetBackend backend;
    auto volume = backend.read(path.string());
    ASSERT_TRUE(volume.ok()) << volume.error().display();
    EXPECT_EQ(volume->metadata.instrument_name, "Corozal, Radar");
    EXPECT_EQ(volume->metadata.sweep_group_names.size(), 10u);
    // These angles are exact binary fractions, so exact equality on doubles is meaningful.
    EXPECT_EQ(volume->metadata.sweep_fixed_angles.front(), 0.4998779296875);
    EXPECT_EQ(volume->metadata.sweep_fixed_angles.back(), 29.9981689453125);
    EXPECT_EQ(volume->metadata.time_coverage_end.format_iso_seconds(), "2013-11-25T10:58:59Z");
    ASSERT_EQ(volume->sweeps.size(), 10u);
    for (std::size_t i = 0; i < volume->sweeps.size(); ++i) {
        // Each sweep's number equals its position in the volume.
        EXPECT_EQ(volume->sweeps[i].metadata.sweep_number, i);
        EXPECT_EQ(moment_names(volume->sweeps[i]),
                  (std::set<std::string>{"DBZH", "DB_HCLASS", "KDP", "PHIDP", "RHOHV", "VRADH", "ZDR"}));
    }
    // The classification moment carries empty units and neither a standard nor a long name.
    const MomentData& hclass = volume->sweeps[0].moments.at("DB_HCLASS");
    EXPECT_EQ(hclass.units, "");
    EXPECT_FALSE(hclass.standard_name);
    EXPECT_FALSE(hclass.long_name);

    // Reading sweep 3 alone must match sweep 3 of the full read: the same azimuths and every grid,
    // with the moment name printed on a mismatch.
    auto single = backend.read_sweep(path.string(), 3);
    ASSERT_TRUE(single.ok()) << single.error().display();
    EXPECT_EQ(single->coordinates.azimuth, volume->sweeps[3].coordinates.azimuth);
    for (const auto& [name, moment] : volume->sweeps[3].moments)
        EXPECT_TRUE(same_grid(single->moments.at(name).data, moment.data)) << name;
    // Index 10 is one past the last of ten sweeps and must fail with the InvalidSweepIndex kind.
    auto beyond = backend.read_sweep(path.string(), 10);
    ASSERT_FALSE(beyond.ok());
    EXPECT_EQ(beyond.error().kind, ErrorKind::InvalidSweepIndex);
}

TEST(SigmetRealFiles, SmallPpiFromMemoryEqualsTheFileRead) {
    VORLAN_TESTDATA_FILE(path, "sigmet/example_sigmet_ppi.sigmet");
    const SigmetBackend backend;
    auto from_file = backend.read(path.string());
    // The same file's bytes are parsed from memory; the result must match the path read in
    // coordinates, times and the DBZH grid.
    auto from_bytes = backend.read_bytes(vorlan::testing::read_bytes(path));
    // Both reads are asserted together, so no error text is streamed here.
    ASSERT_TRUE(from_file.ok() && from_bytes.ok());
    EXPECT_EQ(from_bytes->metadata.instrument_name, "xsapr-sgpr2");
    const SweepData& a = from_file->sweeps.at(0);
    const SweepData& b = from_bytes->sweeps.at(0);
    EXPECT_EQ(a.coordinates.azimuth.size(), 20u);
    EXPECT_EQ(a.coordinates.range.size(), 25u);
    EXPECT_EQ(a.coordinates.azimuth, b.coordinates.azimuth);
    EXPECT_EQ(a.coordinates.time, b.coordinates.time);
    EXPECT_TRUE(same_grid(a.moments.at("DBZH").data, b.moments.at("DBZH").data));
}

TEST(SigmetRealFiles, SmallRhiOrdersRaysByElevation) {
    VORLAN_TESTDATA_FILE(path, "sigmet/example_sigmet_rhi.sigmet");
    auto volume = SigmetBackend().read(path.string());
    ASSERT_TRUE(volume.ok()) << volume.error().display();
    // The scan mode is checked through the generic attributes map, then as the sweep's own mode
    // and its sigmet attribute.
    EXPECT_EQ(volume->metadata.attributes.at("scan_mode"), "RHI");
    const SweepData& sweep = volume->sweeps.at(0);
    EXPECT_EQ(sweep.metadata.sweep_mode, SweepMode::ElevationSurveillance);
    EXPECT_EQ(sweep.metadata.fixed_angle, 37.298583984375);
    EXPECT_EQ(sweep.metadata.sigmet_attrs->sweep_mode, "rhi");
    const auto& elevation = sweep.coordinates.elevation;
    // Elevations must be ascending and must rise from the first ray to the last, so a constant
    // column fails.
    EXPECT_TRUE(std::is_sorted(elevation.begin(), elevation.end()));
    EXPECT_GT(elevation.back(), elevation.front());
}

TEST(SigmetRealFiles, ProductFilesAreRefused) {
    VORLAN_TESTDATA_FILE(product, "sigmet/SUR160703221033.RHI71PE");
    VORLAN_TESTDATA_FILE(gzipped, "sigmet/SUR160703221033.RHI71PE.gz");
    const SigmetBackend backend;
    auto read = backend.read(product.string());
    ASSERT_FALSE(read.ok());
    // The plain product file fails at the ingest header check, and the whole displayed message is
    // pinned.
    EXPECT_EQ(read.error().display(), "Invalid file format: expected INGEST_HEADER (id=23) at offset 6144, got id=-1");
    auto scanned = backend.scan(gzipped.string());
    ASSERT_FALSE(scanned.ok());
    // Only `text` is compared, without the kind prefix display would add.
    EXPECT_EQ(scanned.error().text, "unexpected structure_identifier -29921; expected 23 (INGEST_HEADER) or 27 (PRODUCT_HDR)");
}

// Every cut of a real file either parses or fails with an error value; run
// under the sanitizers this also proves no read leaves the buffer.
TEST(SigmetRealFiles, TruncatedAndCorruptedCopiesFailCleanly) {
    VORLAN_TESTDATA_FILE(path, "sigmet/example_sigmet_ppi.sigmet");
    const std::vector<std::byte> whole = vorlan::testing::read_bytes(path);
    const SigmetBackend backend;
    // Prefixes of 0, 61, 122, ... bytes, always short of the whole file.
    for (std::size_t length = 0; length < whole.size(); length += 61) {
        auto volume = backend.read_bytes(std::vector<std::byte>(whole.begin(), whole.begin() + length));
        // A cut may still parse; only failures are checked, and each must be a MalformedRecord.
        if (!volume.ok()) {
            EXPECT_EQ(volume.error().kind, ErrorKind::MalformedRecord) << length << ": " << volume.error().display();
        }
    }
    // From byte 12288 on, every 37th position gets one byte inverted and the next set to 0x7F; the
    // read's result is discarded, so only a return without a crash or a sanitizer report counts.
    for (std::size_t at = 12288; at < whole.size(); at += 37) {
        std::vector<std::byte> corrupted = whole;
        corrupted[at] = ~corrupted[at];
        corrupted[at + 1] = std::byte{0x7F};
        (void)backend.read_bytes(std::move(corrupted));
    }
}

}  // namespace
}  // namespace vorlan::sigmet
