// Whole reads and scans of the recorded Level II files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "backends/nexrad/backend.hpp"
#include "backends/nexrad/decode/volume.hpp"
#include "backends/nexrad/level2.hpp"
#include "testing/testdata.hpp"
#include "volume_compare.hpp"

namespace vorlan::nexrad {
namespace {

using testing::expect_same_metadata;
using testing::expect_same_volume;

// Keep is the default policy, so an incomplete last sweep comes back with only the radials it
// received; a failed read is reported with the error's text.
VolumeData read_file(const std::filesystem::path& path, IncompleteSweepPolicy policy = IncompleteSweepPolicy::Keep) {
    auto volume = read_level2_file(path.string(), policy);
    EXPECT_TRUE(volume) << volume.error().display();
    return std::move(volume).value();
}

// Same as read_file but from a buffer taken by value; with no file name, a station can only come
// from the data itself.
VolumeData read_bytes(std::vector<std::byte> bytes, IncompleteSweepPolicy policy = IncompleteSweepPolicy::Keep) {
    auto volume = read_level2_bytes(std::move(bytes), policy);
    EXPECT_TRUE(volume) << volume.error().display();
    return std::move(volume).value();
}

// The raw gate word of a decoded moment and its value by the Level II rule.
float value_of_raw(const RadialMoment& moment, std::size_t gate, unsigned lowest_valued = 2) {
    // 16-bit words are big-endian, high byte first, so bytes 0x01 0x2C at a gate read 300.
    unsigned raw = 0;
    if (moment.data_word_size == 16)
        raw = std::to_integer<unsigned>(moment.data[2 * gate]) << 8 | std::to_integer<unsigned>(moment.data[2 * gate + 1]);
    else
        raw = std::to_integer<unsigned>(moment.data[gate]);
    // Raw words below lowest_valued are no-data codes and must read as NaN; the default 2 keeps 0
    // and 1 out.
    if (raw < lowest_valued) return NAN;
    // Otherwise value = (raw - offset) / scale, e.g. raw 100 with offset 66 and scale 2 gives 17.
    return (static_cast<float>(raw) - moment.offset) / moment.scale;
}

// The decoded radial with the largest azimuth: the last row of its sweep.
const Radial& last_in_azimuth(const DecodedSweep& sweep) {
    // On equal azimuths max_element returns the first; this radial pairs with a grid's last row
    // because read grids are sorted by azimuth, which ModernVolume checks.
    return *std::max_element(sweep.radials.begin(), sweep.radials.end(),
                             [](const Radial& a, const Radial& b) { return a.azimuth < b.azimuth; });
}

void expect_row_matches_raw(const Grid<float>& grid, std::size_t row, const RadialMoment& moment,
                            unsigned lowest_valued = 2) {
    // Walks every gate the moment has; grid columns past gate_count are not looked at.
    std::size_t nan_gates = 0;
    for (std::size_t gate = 0; gate < moment.gate_count; ++gate) {
        const float expected = value_of_raw(moment, gate, lowest_valued);
        const float actual = grid.at_unchecked(row, gate);
        // NaN never compares equal, so missing gates are checked with isnan rather than EXPECT_EQ.
        if (std::isnan(expected)) {
            ++nan_gates;
            EXPECT_TRUE(std::isnan(actual)) << gate;
        } else {
            EXPECT_EQ(actual, expected) << gate;
        }
    }
    // A row with no gate below the threshold would leave the NaN branch untested, so it counts as
    // a failure.
    EXPECT_GT(nan_gates, 0u) << "no gate below the threshold to check";
}

// A complete dual-pol volume: eleven sweeps, site data from the file and no incomplete sweeps.
TEST(Level2Read, ModernVolume) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/KLBB20160601_150025_V06");
    const VolumeData volume = read_file(path);
    const VolumeMetadata& metadata = volume.metadata;
    EXPECT_EQ(metadata.instrument_name, "KLBB");
    EXPECT_EQ(metadata.institution, "NOAA/NWS");
    EXPECT_NEAR(metadata.latitude, 33.654, 0.001);
    EXPECT_NEAR(metadata.longitude, -101.814, 0.001);
    EXPECT_EQ(metadata.attributes.at("scan_name"), "VCP-21");
    EXPECT_EQ(metadata.attributes.at("vcp"), "21");
    EXPECT_EQ(metadata.attributes.at("vcp_description"), "Convective precipitation, mid-range");
    EXPECT_EQ(metadata.time_coverage_start.format_iso_seconds(), "2016-06-01T15:00:25Z");
    EXPECT_EQ(metadata.time_coverage_end.format_iso_seconds(), "2016-06-01T15:06:06Z");
    EXPECT_TRUE(metadata.incomplete_sweeps.empty());
    ASSERT_EQ(volume.sweeps.size(), 11u);
    ASSERT_EQ(metadata.sweep_fixed_angles.size(), 11u);
    // The fixed angle is the coded cut angle, exact in binary: 0.4833984375 is what
    // cut_elevation_deg gives for code 91.
    EXPECT_EQ(metadata.sweep_fixed_angles[0], 0.4833984375);
    EXPECT_EQ(metadata.sweep_fixed_angles[10], 19.51171875);
    EXPECT_EQ(metadata.nexrad_attrs->dynamic_scan_type, "standard");
    EXPECT_EQ(metadata.nexrad_attrs->actual_elevation_cuts, 11u);

    // The first four sweeps have 720 rays and the rest 360; each moment grid has one row per ray
    // and one column per range bin.
    const std::size_t rays[] = {720, 720, 720, 720, 360, 360, 360, 360, 360, 360, 360};
    for (std::size_t s = 0; s < volume.sweeps.size(); ++s) {
        const SweepData& sweep = volume.sweeps[s];
        EXPECT_EQ(sweep.coordinates.azimuth.size(), rays[s]) << s;
        // sweep_number counts from 1 while the vector index counts from 0.
        EXPECT_EQ(sweep.metadata.sweep_number, s + 1);
        EXPECT_TRUE(std::is_sorted(sweep.coordinates.azimuth.begin(), sweep.coordinates.azimuth.end())) << s;
        // Range holds bin centres 250 m apart, starting at 2125 m.
        EXPECT_EQ(sweep.coordinates.range[0], 2125.0f) << s;
        EXPECT_EQ(sweep.coordinates.range[1], 2375.0f) << s;
        for (const auto& [name, moment] : sweep.moments) {
            EXPECT_EQ(moment.data.rows(), rays[s]) << s << name;
            EXPECT_EQ(moment.data.columns(), sweep.coordinates.range.size()) << s << name;
        }
    }
    const SweepData& lowest = volume.sweeps[0];
    EXPECT_EQ(lowest.coordinates.range.size(), 1832u);
    std::vector<std::string> names;
    for (const auto& [name, moment] : lowest.moments) names.push_back(name);
    std::sort(names.begin(), names.end());
    // Names are sorted so the check does not depend on the moments' iteration order; the lowest
    // sweep has no VRADH, which the next sweep carries over a shorter 1192-bin range.
    EXPECT_EQ(names, (std::vector<std::string>{"DBZH", "PHIDP", "RHOHV", "ZDR"}));
    EXPECT_EQ(volume.sweeps[1].coordinates.range.size(), 1192u);
    EXPECT_EQ(volume.sweeps[1].moments.count("VRADH"), 1u);
}

TEST(Level2Read, GridValuesAreTheRawWordsConverted) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/KLOT20220317_000842_V06");
    auto bytes = vorlan::testing::read_bytes(path);
    // decode_archive gives the raw radials of the same bytes, so each grid row can be checked
    // against the words it was built from.
    auto decoded = decode_archive(bytes);
    ASSERT_TRUE(decoded);
    const VolumeData volume = read_bytes(bytes);
    // Sweeps 0, 1 and 6 are sampled; in each, the last grid row is paired with the decoded radial
    // of largest azimuth, and the ASSERT guards that pairing before any gate is compared.
    for (std::size_t s : {0u, 1u, 6u}) {
        const Radial& radial = last_in_azimuth(decoded->sweeps[s]);
        const SweepData& sweep = volume.sweeps[s];
        const std::size_t row = sweep.coordinates.azimuth.size() - 1;
        ASSERT_EQ(sweep.coordinates.azimuth[row], radial.azimuth);
        for (MomentKind kind : ALL_MOMENT_KINDS) {
            const auto& moment = radial.moments[index_of(kind)];
            // Moments absent from the radial are skipped; each present one must have a grid under
            // its ODIM name, or at() throws.
            if (!moment) continue;
            SCOPED_TRACE(std::string(odim_name(kind)) + " of sweep " + std::to_string(s));
            // Clutter filter power also treats raw word 2 as no data, so its threshold is 3.
            expect_row_matches_raw(sweep.moments.at(std::string(odim_name(kind))).data, row, *moment,
                                   kind == MomentKind::ClutterFilterPower ? 3 : 2);
        }
    }
    const auto& zdr = last_in_azimuth(decoded->sweeps[0]).moments[index_of(MomentKind::DifferentialReflectivity)];
    ASSERT_TRUE(zdr);
    EXPECT_EQ(zdr->data_word_size, 16);  // the 16-bit path is exercised
    EXPECT_EQ(volume.sweeps[0].moments.count("CCORH"), 1u);
}

// A gzipped TDWR volume, unpacked before reading; its last sweep, index 9, is incomplete.
TEST(Level2Read, TdwrVolume) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/TDAL20191021021543V08.raw.gz");
    const VolumeData volume = read_bytes(vorlan::testing::gunzip_bytes(path));
    EXPECT_EQ(volume.metadata.instrument_name, "TDAL");
    // Its volume block stores thousandths of a degree: 32926, -96968.
    EXPECT_EQ(volume.metadata.latitude, 32.926);
    EXPECT_EQ(volume.metadata.longitude, -96.968);
    EXPECT_EQ(volume.metadata.altitude, 378.0);
    EXPECT_EQ(volume.metadata.attributes.at("scan_name"), "VCP-80");
    ASSERT_EQ(volume.sweeps.size(), 10u);
    // incomplete_sweeps holds zero-based sweep indices; with Keep, the partial sweep has only its
    // 240 received radials.
    EXPECT_EQ(volume.metadata.incomplete_sweeps, (std::vector<std::uint64_t>{9}));
    EXPECT_EQ(volume.sweeps[9].coordinates.azimuth.size(), 240u);
    EXPECT_EQ(volume.sweeps[0].coordinates.range[1], 300.0f);
    EXPECT_EQ(volume.sweeps[1].coordinates.range[1], 150.0f);
    EXPECT_EQ(volume.sweeps[1].moments.size(), 3u);

    // Pad fills the partial sweep out to a full circle: 360 rows at 1-degree spacing, centred so
    // the first is 0.5.
    const VolumeData padded = read_bytes(vorlan::testing::gunzip_bytes(path), IncompleteSweepPolicy::Pad);
    const SweepData& last = padded.sweeps[9];
    ASSERT_EQ(last.coordinates.azimuth.size(), 360u);  // 1-degree spacing code
    EXPECT_EQ(last.coordinates.azimuth[0], 0.5f);
    const Grid<float>& grid = last.moments.at("DBZH").data;
    std::size_t empty_rows = 0;
    for (std::size_t r = 0; r < grid.rows(); ++r)
        empty_rows += std::all_of(grid.row(r), grid.row(r) + grid.columns(), [](float v) { return std::isnan(v); });
    // 360 rows less the 240 received leaves at least 120 rows whose every gate is NaN, yet every
    // row, padded or not, carries a finite time.
    EXPECT_GE(empty_rows, 120u);
    EXPECT_TRUE(std::all_of(last.coordinates.time.begin(), last.coordinates.time.end(),
                            [](double t) { return std::isfinite(t); }));
}

// A message stream without archive compression; scan and read must agree on the metadata and find
// 7200 radials in 16 sweeps.
TEST(Level2Read, UncompressedMessageStream) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/unwrapped/example_nexrad_archive_msg31");
    auto metadata = scan_level2_file(path.string());
    ASSERT_TRUE(metadata) << metadata.error().display();
    EXPECT_EQ(metadata->sweep_group_names.size(), 16u);
    const VolumeData volume = read_file(path);
    std::size_t radials = 0;
    for (const SweepData& sweep : volume.sweeps) radials += sweep.coordinates.azimuth.size();
    EXPECT_EQ(radials, 7200u);
    EXPECT_EQ(volume.metadata.instrument_name, "KATX");
    expect_same_metadata(*metadata, volume.metadata);
}

// Legacy radials: 1 km reflectivity from 0 m, 250 m Doppler gates from -375 m.
TEST(Level2Read, LegacyReflectivityAtItsOwnRange) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/unwrapped/KLTX20050329_100015");
    auto bytes = vorlan::testing::read_bytes(path);
    auto decoded = decode_archive(bytes);
    ASSERT_TRUE(decoded);
    const VolumeData volume = read_file(path);
    EXPECT_EQ(volume.metadata.instrument_name, "KLTX");  // no site constants: from the file name
    // With no site constants the position is NaN rather than zero.
    EXPECT_TRUE(std::isnan(volume.metadata.latitude));
    ASSERT_EQ(volume.sweeps.size(), 11u);

    const SweepData& surveillance = volume.sweeps[0];
    // The surveillance sweep keeps reflectivity on its own 1 km bins: 460 of them, from 0 m.
    EXPECT_EQ(surveillance.coordinates.range.size(), 460u);
    EXPECT_EQ(surveillance.coordinates.range[0], 0.0f);
    EXPECT_EQ(surveillance.coordinates.range[1], 1000.0f);

    // Sweep 4 is a Doppler sweep: its grid follows the 250 m velocity gates, and reflectivity is
    // placed onto it by nearest gate.
    const SweepData& doppler = volume.sweeps[4];
    const std::vector<float>& range = doppler.coordinates.range;
    ASSERT_EQ(range.front(), -375.0f);
    ASSERT_EQ(range[1], -125.0f);
    const Radial& radial = last_in_azimuth(decoded->sweeps[4]);
    const RadialMoment& reflectivity = *radial.moments[index_of(MomentKind::Reflectivity)];
    const RadialMoment& velocity = *radial.moments[index_of(MomentKind::Velocity)];
    EXPECT_EQ(reflectivity.first_gate_km, 0.0f);
    EXPECT_EQ(velocity.first_gate_km, -0.375f);  // signed first gate
    const std::size_t row = doppler.coordinates.azimuth.size() - 1;
    const Grid<float>& dbzh = doppler.moments.at("DBZH").data;
    const Grid<float>& vradh = doppler.moments.at("VRADH").data;
    // The grid reaches the last reflectivity gate to within half a Doppler gate, 125 m.
    const float last_gate_m = (reflectivity.gate_count - 1) * 1000.0f;
    EXPECT_NEAR(range.back(), last_gate_m, 125.0f);
    for (std::size_t cell = 0; cell < range.size(); ++cell) {
        // Each 250 m cell takes the nearest reflectivity gate: -375 m gives floor(0.125) = 0, 375
        // m gives floor(0.875) = 0 and 625 m gives floor(1.125) = 1; the smallest cell is -375 m,
        // so the value is never negative before the cast.
        const auto gate = static_cast<std::size_t>(std::floor(range[cell] / 1000.0f + 0.5f));
        // Cells past the last reflectivity gate must be NaN.
        const float expected = gate < reflectivity.gate_count ? value_of_raw(reflectivity, gate) : NAN;
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(dbzh.at_unchecked(row, cell))) << cell;
        else
            EXPECT_EQ(dbzh.at_unchecked(row, cell), expected) << cell;
        // Velocity gates line up one to one with grid columns, so the cell index is the gate
        // index; cells past gate_count must be NaN.
        if (cell < velocity.gate_count) {
            const float v = value_of_raw(velocity, cell);
            // Cells whose raw velocity word is a no-data code are not checked.
            if (!std::isnan(v)) {
                EXPECT_EQ(vradh.at_unchecked(row, cell), v) << cell;
            }
        } else {
            EXPECT_TRUE(std::isnan(vradh.at_unchecked(row, cell))) << cell;
        }
    }
}

// A legacy volume read from gunzipped bytes, so its station can only come from the volume header.
TEST(Level2Read, LegacyGzipVolumeFromBytes) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/KLIX20050828_180149.gz");
    auto metadata = scan_level2_bytes(vorlan::testing::gunzip_bytes(path));
    ASSERT_TRUE(metadata) << metadata.error().display();
    EXPECT_EQ(metadata->instrument_name, "KLIX");  // no site constants: from the volume header
    EXPECT_TRUE(std::isnan(metadata->latitude));
    EXPECT_EQ(metadata->sweep_group_names.size(), 16u);
}

// Volumes without site constants: the header's station when it has one, else
// the file name's, else UNKN.
TEST(Level2Read, LegacyStationsFromTheHeaderOrTheFileName) {
    // The three files cover a file name with a header station, a file name with a blank header,
    // and neither.
    struct Case {
        const char* path;
        const char* from_file;
        const char* from_bytes;
    } cases[] = {
        {"nexrad-level2/unwrapped/KLTX20050329_100015", "KLTX", "KLTX"},
        {"nexrad-level2/unwrapped/KLOT19950413_132143", "KLOT", "UNKN"},  // four blanks in the header
        {"nexrad-level2/unwrapped/example_nexrad_archive_msg1", "UNKN", "UNKN"},  // zero bytes
    };
    for (const Case& c : cases) {
        VORLAN_TESTDATA_FILE(path, c.path);
        auto from_file = scan_level2_file(path.string());
        auto from_bytes = scan_level2_bytes(vorlan::testing::read_bytes(path));
        ASSERT_TRUE(from_file && from_bytes) << c.path;
        EXPECT_EQ(from_file->instrument_name, c.from_file) << c.path;
        EXPECT_EQ(from_bytes->instrument_name, c.from_bytes) << c.path;
    }
}

// The same file read from a path, from a buffer and from chunks must give equal volumes, and
// scanning the buffer must give the read's metadata.
TEST(Level2Read, FileBytesAndChunksGiveTheSameVolume) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/KLBB20160601_150025_V06");
    const auto bytes = vorlan::testing::read_bytes(path);
    const VolumeData from_file = read_file(path);
    const VolumeData from_bytes = read_bytes(bytes);
    // Any split of the bytes joins back to the same stream.
    std::vector<std::vector<std::byte>> chunks;
    // Five cuts make four chunks: [0,24), [24,1'000'000), [1'000'000,2'500'001) and
    // [2'500'001,end). The cuts assume the file is longer than 2'500'001 bytes, and join_chunks
    // accepts an AR2V header only in the first chunk.
    const std::size_t cuts[] = {0, 24, 1'000'000, 2'500'001, bytes.size()};
    for (std::size_t i = 0; i + 1 < std::size(cuts); ++i)
        chunks.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(cuts[i]),
                            bytes.begin() + static_cast<std::ptrdiff_t>(cuts[i + 1]));
    auto from_chunks = read_level2_chunks(std::move(chunks), IncompleteSweepPolicy::Keep);
    ASSERT_TRUE(from_chunks) << from_chunks.error().display();
    expect_same_volume(from_file, from_bytes);
    expect_same_volume(from_file, *from_chunks);
    auto scanned = scan_level2_bytes(bytes);
    ASSERT_TRUE(scanned);
    expect_same_metadata(*scanned, from_file.metadata);
}

// The station is followed by an underscore, a form station_from_file_name rejects, so KJKL and
// VCP-35 come from the file's contents.
TEST(Level2Read, HeaderOnlyVolumeHasNoSweeps) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/KJKL_20240227_102059");
    const VolumeData volume = read_file(path);
    EXPECT_TRUE(volume.sweeps.empty());
    EXPECT_EQ(volume.metadata.attributes.at("scan_name"), "VCP-35");
    EXPECT_EQ(volume.metadata.instrument_name, "KJKL");
    // No radial: both ends are the volume header's 2024-02-27 10:20:59.293.
    const UtcDateTime header_time = *UtcDateTime::from_unix(1'709'029'259, 293'000'000);
    EXPECT_EQ(volume.metadata.time_coverage_start, header_time);
    EXPECT_EQ(volume.metadata.time_coverage_end, header_time);
}

// Pad turns the file's single partial sweep into full rows, and the sweep is still listed as
// incomplete.
TEST(Level2Read, PaddingAPartialFileVolume) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/example_nexrad_archive_msg31_compressed.ar2v");
    const VolumeData padded = read_file(path, IncompleteSweepPolicy::Pad);
    ASSERT_EQ(padded.sweeps.size(), 1u);
    EXPECT_EQ(padded.metadata.incomplete_sweeps, (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(padded.sweeps[0].coordinates.azimuth.size(), 720u);  // 120 radials of 0.5 degree
    EXPECT_EQ(padded.sweeps[0].moments.at("DBZH").data.rows(), 720u);
}

// read_sweep indexes the decoded sweeps from zero: index 11 of 11 is refused and the error carries
// the index, while index 4 must equal sweep 4 of a full read.
TEST(Level2Backend, ReadSweepCountsEveryDecodedSweep) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/KLBB20160601_150025_V06");
    const Level2Backend backend;
    auto missing = backend.read_sweep(path.string(), 11);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, ErrorKind::InvalidSweepIndex);
    EXPECT_EQ(missing.error().number, 11u);
    auto sweep = backend.read_sweep(path.string(), 4);
    ASSERT_TRUE(sweep) << sweep.error().display();
    auto volume = backend.read(path.string());
    ASSERT_TRUE(volume);
    // Wrapping each sweep in the same metadata lets expect_same_volume compare just the sweeps.
    VolumeData one{volume->metadata, {}};
    one.sweeps.push_back(std::move(volume->sweeps[4]));
    VolumeData other{volume->metadata, {}};
    other.sweeps.push_back(std::move(*sweep));
    expect_same_volume(one, other);
    // This runs after sweep 4 was moved out of volume; only its metadata is used from here on.
    auto scanned = backend.scan(path.string());
    ASSERT_TRUE(scanned);
    expect_same_metadata(*scanned, volume->metadata);
    auto from_bytes = backend.read_bytes(vorlan::testing::read_bytes(path));
    ASSERT_TRUE(from_bytes);
    EXPECT_EQ(from_bytes->sweeps.size(), 11u);
}

// read_sweep returns the partial sweep as read: 120 rows, not padded to 720, and marked
// incomplete.
TEST(Level2Backend, ReadSweepReturnsAPartialSweepAsBuilt) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/example_nexrad_archive_msg31_compressed.ar2v");
    auto sweep = Level2Backend().read_sweep(path.string(), 0);
    ASSERT_TRUE(sweep) << sweep.error().display();
    EXPECT_FALSE(sweep->metadata.is_complete);
    EXPECT_EQ(sweep->coordinates.azimuth.size(), 120u);
}

// A path that does not exist fails with ErrorKind::Io, both from a read and from a scan.
TEST(Level2Read, MissingFileIsAnIoError) {
    auto volume = read_level2_file("/nonexistent/KTLX20130520_201643_V06", IncompleteSweepPolicy::Keep);
    ASSERT_FALSE(volume);
    EXPECT_EQ(volume.error().kind, ErrorKind::Io);
    auto metadata = Level2Backend().scan("/nonexistent/KTLX20130520_201643_V06");
    ASSERT_FALSE(metadata);
    EXPECT_EQ(metadata.error().kind, ErrorKind::Io);
}

}  // namespace
}  // namespace vorlan::nexrad
