// Recorded Level II volumes: modern LDM, real-time chunk sets, TDWR, the
// uncompressed MSG_31 archive, legacy MSG_1 streams and partial inputs.
#include "backends/nexrad/decode/volume.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <numeric>

#include "backends/nexrad/decode/decompress.hpp"
#include "backends/nexrad/decode/framing.hpp"
#include "backends/nexrad/decode/message_walker.hpp"
#include "backends/nexrad/decode/record.hpp"
#include "testing/testdata.hpp"
#include "util/pool.hpp"

namespace vorlan::nexrad {
namespace {

namespace fs = std::filesystem;
using vorlan::testing::gunzip_bytes;
using vorlan::testing::read_bytes;

// The chunks of a real-time volume in file-name order, joined.
std::vector<std::byte> join_chunk_dir(const fs::path& dir, std::size_t limit = SIZE_MAX) {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path());
    // Entries come from directory_iterator in unspecified order, so sorting the paths is what puts
    // the chunks in file-name order before they are concatenated.
    std::sort(names.begin(), names.end());
    std::vector<std::byte> joined;
    // The loop joins at most `limit` chunks; the default of SIZE_MAX takes all of them, and a
    // limit of 5 keeps only the first five sorted chunks.
    for (std::size_t i = 0; i < std::min(limit, names.size()); ++i) {
        const auto chunk = read_bytes(names[i]);
        joined.insert(joined.end(), chunk.begin(), chunk.end());
    }
    return joined;
}

// Gives one entry per sweep in sweep order, so it can be compared whole against a vector built by
// repeat().
std::vector<std::size_t> radial_counts(const DecodedVolume& v) {
    std::vector<std::size_t> counts;
    for (const auto& s : v.sweeps) counts.push_back(s.radials.size());
    return counts;
}

// Each pair is (count, times) and adds `times` copies of `count`; for example {{720, 4}, {360, 7}}
// gives four 720s then seven 360s, eleven entries in all.
std::vector<std::size_t> repeat(std::initializer_list<std::pair<std::size_t, std::size_t>> runs) {
    std::vector<std::size_t> out;
    for (auto [count, times] : runs) out.insert(out.end(), times, count);
    return out;
}

// Elevation numbers 1..N in sweep order.
void expect_numbered_in_order(const DecodedVolume& v) {
    // A wrong sweep number is only reported, but the ASSERT on a radial returns from this helper
    // at the first mismatched radial, so later sweeps go unchecked.
    for (std::size_t i = 0; i < v.sweeps.size(); ++i) {
        EXPECT_EQ(v.sweeps[i].elevation_number, i + 1) << "sweep " << i;
        for (const Radial& r : v.sweeps[i].radials) ASSERT_EQ(r.elevation_number, i + 1);
    }
}

std::vector<bool> completeness(const DecodedVolume& v) {
    std::vector<bool> out;
    for (const auto& s : v.sweeps) out.push_back(s.is_complete);
    return out;
}

// Only the sweep's first radial is inspected, so the sweep must hold at least one radial, and a
// moment that appears only on later radials counts as absent.
bool moment_present(const DecodedSweep& s, MomentKind kind) { return s.radials.front().moments[index_of(kind)].has_value(); }

// Counts the MSG_31 radials with nine and with ten block pointers.
std::pair<std::size_t, std::size_t> pointer_tables(std::span<const std::byte> buffer) {
    // Each LDM record is decompressed and parsed independently through pool::map_index; each
    // returns its own pair, so no counter is shared across the parallel calls.
    const auto spans = split_ldm_records(buffer).value();
    using Counts = std::pair<std::size_t, std::size_t>;
    const auto per_record = pool::map_index<Counts, Level2Error>(spans.size(), [&](std::size_t i) -> Result<Counts, Level2Error> {
        VORLAN_TRY_ASSIGN(stream, decompress_record(spans[i]));
        VORLAN_TRY_ASSIGN(messages, parse_messages(stream));
        Counts counts{0, 0};
        for (const ParsedMessage& m : messages) {
            // Messages other than MSG_31 radials are skipped; the first counter takes nine-pointer
            // radials and the second takes ten-pointer ones.
            if (const auto* r = std::get_if<Msg31Radial>(&m.body)) (r->has_tenth_pointer ? counts.second : counts.first)++;
        }
        return counts;
    });
    // The per-record pairs are summed serially after the parallel map finishes.
    Counts total{0, 0};
    for (const Counts& c : per_record.value()) {
        total.first += c.first;
        total.second += c.second;
    }
    return total;
}

TEST(RealVolumes, KlbbModernNinePointers) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/KLBB20160601_150025_V06");
    const auto bytes = read_bytes(path);
    auto v = decode_archive(bytes);
    ASSERT_TRUE(v) << v.error().display();
    // Four 720-radial sweeps and seven 360-radial sweeps make eleven sweeps, matching the eleven
    // cuts of pattern 21 checked below.
    EXPECT_EQ(radial_counts(*v), repeat({{720, 4}, {360, 7}}));
    EXPECT_EQ(completeness(*v), std::vector<bool>(11, true));
    expect_numbered_in_order(*v);
    EXPECT_EQ(v->vcp.pattern_number, 21);
    EXPECT_EQ(v->vcp.cuts.size(), 11u);
    ASSERT_TRUE(v->volume_block);
    // The station id is compared as four raw bytes because no terminator is stored.
    EXPECT_EQ(std::memcmp(v->volume_block->station_id.data(), "KLBB", 4), 0);
    EXPECT_NEAR(v->volume_block->latitude, 33.65, 0.01);
    ASSERT_TRUE(v->rda_status);
    const auto& first = v->sweeps.front();
    EXPECT_EQ(first.radials.front().radial_status, 3);
    // An azimuth spacing of 1 goes with the 720-radial sweeps that open this volume.
    EXPECT_EQ(first.radials.front().azimuth_spacing, 1);
    for (MomentKind k : {MomentKind::Reflectivity, MomentKind::DifferentialReflectivity,
                         MomentKind::DifferentialPhase, MomentKind::CorrelationCoefficient}) {
        EXPECT_TRUE(moment_present(first, k)) << short_name(k);
    }
    // The first sweep carries no velocity and the second one does.
    EXPECT_FALSE(moment_present(first, MomentKind::Velocity));
    EXPECT_TRUE(moment_present(v->sweeps[1], MomentKind::Velocity));
    EXPECT_FALSE(moment_present(first, MomentKind::ClutterFilterPower));
    // moments[0] is read directly as the reflectivity slot.
    const auto& ref = *first.radials.front().moments[0];
    EXPECT_EQ(ref.first_gate_km, 2.125f);
    EXPECT_EQ(ref.gate_interval_km, 0.25f);
    // For 8-bit words the data holds one byte per gate; compare the 16-bit case in the next test.
    EXPECT_EQ(ref.data.size(), ref.gate_count);
    // 4 × 720 + 7 × 360 = 5400, so every radial in the volume uses the nine-pointer table.
    EXPECT_EQ(pointer_tables(bytes), (std::pair<std::size_t, std::size_t>{5400, 0}));
}

TEST(RealVolumes, Klot2022ClutterFilterPowerAndSixteenBitWords) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/KLOT20220317_000842_V06");
    auto v = decode_archive(read_bytes(path));
    ASSERT_TRUE(v) << v.error().display();
    // 6 × 720 + 6 × 360 = 6480 radials in twelve sweeps, one sweep per cut of pattern 35.
    EXPECT_EQ(radial_counts(*v), repeat({{720, 6}, {360, 6}}));
    EXPECT_EQ(completeness(*v), std::vector<bool>(12, true));
    expect_numbered_in_order(*v);
    EXPECT_EQ(v->vcp.pattern_number, 35);
    EXPECT_EQ(v->vcp.cuts.size(), 12u);
    const Radial& r = v->sweeps.front().radials.front();
    ASSERT_TRUE(r.moments[index_of(MomentKind::ClutterFilterPower)]);
    for (MomentKind k : {MomentKind::DifferentialReflectivity, MomentKind::DifferentialPhase}) {
        const auto& m = *r.moments[index_of(k)];
        // With 16-bit words the data is two bytes per gate, so a radial of 1000 gates holds 2000
        // bytes.
        EXPECT_EQ(m.data_word_size, 16) << short_name(k);
        EXPECT_EQ(m.data.size(), 2u * m.gate_count);
    }
    // Reflectivity stays 8-bit in the same radial, so word size is tracked per moment and not per
    // radial.
    EXPECT_EQ(r.moments[index_of(MomentKind::Reflectivity)]->data_word_size, 8);
}

TEST(RealVolumes, JoinedChunkSetTenPointers) {
    VORLAN_TESTDATA_FILE(dir, "nexrad-level2-chunks/netbymatt-230");
    const auto bytes = join_chunk_dir(dir);
    auto v = decode_archive(bytes);
    ASSERT_TRUE(v) << v.error().display();
    // 6 + 4 + 4 + 7 = 21 sweeps; 6 × 720 + 4 × 360 + 4 × 720 + 7 × 360 = 11160 radials, the same
    // total the ten-pointer count reaches below.
    EXPECT_EQ(radial_counts(*v), repeat({{720, 6}, {360, 4}, {720, 4}, {360, 7}}));
    EXPECT_EQ(completeness(*v), std::vector<bool>(21, true));
    expect_numbered_in_order(*v);
    EXPECT_EQ(v->vcp.pattern_number, 212);
    EXPECT_EQ(v->vcp.cuts.size(), 21u);
    // pointer_tables runs on the joined chunks, so split_ldm_records must accept the concatenated
    // chunk files as one record sequence.
    const auto [nine, ten] = pointer_tables(bytes);
    EXPECT_EQ(nine, 0u);
    EXPECT_EQ(ten, 11160u);
}

TEST(RealVolumes, ChunkListCutMidSweepLeavesTheLastSweepOpen) {
    VORLAN_TESTDATA_FILE(dir, "nexrad-level2-chunks/nexrad_chunks_KLOT");
    auto whole = decode_archive(join_chunk_dir(dir));
    ASSERT_TRUE(whole) << whole.error().display();
    EXPECT_EQ(whole->sweeps.size(), 12u);
    EXPECT_EQ(completeness(*whole), std::vector<bool>(12, true));

    // Only the first five chunks are joined, which stops the volume partway through a sweep;
    // decoding must still succeed.
    auto cut = decode_archive(join_chunk_dir(dir, 5));
    ASSERT_TRUE(cut) << cut.error().display();
    ASSERT_FALSE(cut->sweeps.empty());
    EXPECT_LT(cut->sweeps.size(), 12u);
    EXPECT_FALSE(cut->sweeps.back().is_complete);
    // The open sweep is compared with the sweep at the same position in the full volume, and must
    // hold fewer radials.
    EXPECT_LT(cut->sweeps.back().radials.size(), whole->sweeps[cut->sweeps.size() - 1].radials.size());
    for (std::size_t i = 0; i + 1 < cut->sweeps.size(); ++i) EXPECT_TRUE(cut->sweeps[i].is_complete);
    // The pattern matches the full volume, so it is already present within the first five chunks.
    EXPECT_EQ(cut->vcp.pattern_number, whole->vcp.pattern_number);
}

TEST(RealVolumes, TdwrLastSweepIsNotAFullCircle) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/TDAL20191021021543V08.raw.gz");
    // The file is gunzipped first because decode_archive does not unwrap gzip, as the last test in
    // this file shows.
    auto v = decode_archive(gunzip_bytes(path));
    ASSERT_TRUE(v) << v.error().display();
    // Nine 360-radial sweeps are followed by a final 240-radial sweep, and only that last sweep is
    // flagged incomplete.
    EXPECT_EQ(radial_counts(*v), repeat({{360, 9}, {240, 1}}));
    std::vector<bool> expected(10, true);
    expected.back() = false;
    EXPECT_EQ(completeness(*v), expected);
    expect_numbered_in_order(*v);
    EXPECT_EQ(v->vcp.pattern_number, 80);
    const auto& first = v->sweeps.front();
    // The first sweep carries azimuth spacing 2, unlike the spacing of 1 in the KLBB volume.
    EXPECT_EQ(first.radials.front().azimuth_spacing, 2);
    for (MomentKind k : {MomentKind::DifferentialReflectivity, MomentKind::CorrelationCoefficient}) {
        // The second sweep carries neither differential reflectivity nor correlation coefficient.
        EXPECT_FALSE(moment_present(v->sweeps[1], k));
    }
}

TEST(RealVolumes, UncompressedMsg31Archive) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/unwrapped/example_nexrad_archive_msg31");
    const auto bytes = read_bytes(path);
    // The file must be recognised as an uncompressed stream before decoding, so this test
    // exercises the path that has no bzip2 records.
    ASSERT_TRUE(is_uncompressed_stream(bytes));
    auto v = decode_archive(bytes);
    ASSERT_TRUE(v) << v.error().display();
    // 4 × 720 + 12 × 360 radials fill sixteen sweeps, one for each of the sixteen cuts.
    EXPECT_EQ(radial_counts(*v), repeat({{720, 4}, {360, 12}}));
    EXPECT_EQ(completeness(*v), std::vector<bool>(16, true));
    expect_numbered_in_order(*v);
    EXPECT_EQ(v->vcp.pattern_number, 11);
    EXPECT_EQ(v->vcp.cuts.size(), 16u);
}

TEST(RealVolumes, LegacyMsg1WithAZeroPatternGetsASynthesisedOne) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/KLIX20050828_180149.gz");
    const auto bytes = gunzip_bytes(path);
    auto v = decode_archive(bytes);
    ASSERT_TRUE(v) << v.error().display();
    EXPECT_EQ(v->sweeps.size(), 16u);
    const auto counts = radial_counts(*v);
    // The sixteen sweeps hold 5855 radials in all; no per-sweep counts are asserted.
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), std::size_t{0}), 5855u);
    EXPECT_EQ(completeness(*v), std::vector<bool>(16, true));
    expect_numbered_in_order(*v);
    // Legacy MSG_1 radials supply no volume block.
    EXPECT_FALSE(v->volume_block);

    // The stream carries a MSG_5 frame, but it declares no cuts and stays undecoded.
    const auto messages = parse_messages(std::span(bytes).subspan(VOLUME_HEADER_BYTES));
    ASSERT_TRUE(messages);
    const auto msg5 = std::find_if(messages->begin(), messages->end(), [](const ParsedMessage& m) {
        return m.header.message_type.kind == MessageTypeKind::Msg5;
    });
    ASSERT_NE(msg5, messages->end());
    // The MSG_5 body stays a raw Payload, so the pattern checked below is synthesised from the
    // radials.
    EXPECT_TRUE(std::holds_alternative<Payload>(msg5->body));
    // Pattern number 0 and velocity resolution 2 are the values synthesise_vcp fills in, as
    // volume_test checks.
    EXPECT_EQ(v->vcp.pattern_number, 0);
    EXPECT_EQ(v->vcp.velocity_resolution, 2);
    EXPECT_EQ(v->vcp.number_of_elevation_cuts, 16);
    // An angle code times 180/32768 gives degrees; for example, code 91 gives about 0.4999.
    EXPECT_NEAR(v->vcp.cuts.front().elevation_angle * 180.0 / 32768.0, 0.5, 0.15);
    // The synthesised cuts run from the lowest elevation to the highest.
    EXPECT_LT(v->vcp.cuts.front().elevation_angle, v->vcp.cuts.back().elevation_angle);

    const Radial& r = v->sweeps.front().radials.front();
    // Legacy radials carry azimuth spacing 0, so no radial count is demanded for sweep
    // completeness.
    EXPECT_EQ(r.azimuth_spacing, 0);
    ASSERT_TRUE(r.moments[index_of(MomentKind::Reflectivity)]);
    // Reflectivity gates here are 1 km apart, while the velocity gates checked below are 0.25 km
    // apart.
    EXPECT_EQ(r.moments[index_of(MomentKind::Reflectivity)]->gate_interval_km, 1.0f);
    const Radial& doppler = v->sweeps[1].radials.front();
    ASSERT_TRUE(doppler.moments[index_of(MomentKind::Velocity)]);
    EXPECT_EQ(doppler.moments[index_of(MomentKind::Velocity)]->gate_interval_km, 0.25f);
}

TEST(RealVolumes, LegacyKltxQuirks) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/unwrapped/KLTX20050329_100015");
    auto v = decode_archive(read_bytes(path));
    ASSERT_TRUE(v) << v.error().display();
    const auto counts = radial_counts(*v);
    EXPECT_EQ(counts.size(), 11u);
    // The eleven sweeps hold 4028 radials in all, and the volume still carries RDA status.
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), std::size_t{0}), 4028u);
    expect_numbered_in_order(*v);
    ASSERT_TRUE(v->rda_status);
}

TEST(RealVolumes, Archive2HeaderIsNotAnAr2vHeader) {
    struct Case {
        const char* path;
        std::size_t radials;
    } cases[] = {{"nexrad-level2/unwrapped/KLOT19950413_132143", 3995},
                 {"nexrad-level2/unwrapped/example_nexrad_archive_msg1", 2567}};
    for (const Case& c : cases) {
        VORLAN_TESTDATA_FILE(path, c.path);
        const auto bytes = read_bytes(path);
        ASSERT_EQ(std::memcmp(bytes.data(), "ARCHIVE2", 8), 0);
        auto v = decode_archive(bytes);
        // The ARCHIVE2 header is not taken as an AR2V header, so decode_archive fails at offset 0;
        // the error text includes the file's full size as the available byte count.
        ASSERT_FALSE(v);
        EXPECT_EQ(v.error().display(), "Decode error: unexpected EOF at offset 0: needed 1095910220 bytes, " +
                                           std::to_string(bytes.size()) + " available");
        // The message stream after the 24-byte header is an ordinary MSG_1 stream.
        auto record = decode_record(std::span(bytes).subspan(VOLUME_HEADER_BYTES));
        ASSERT_TRUE(record) << record.error().display();
        EXPECT_EQ(record->radials.size(), c.radials) << c.path;
        // Unlike decode_archive, decode_record synthesises no pattern, so vcp stays empty.
        EXPECT_FALSE(record->vcp);
    }
}

TEST(RealVolumes, TwoRecordFileIsOneOpenSweep) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/example_nexrad_archive_msg31_compressed.ar2v");
    auto v = decode_archive(read_bytes(path));
    ASSERT_TRUE(v) << v.error().display();
    // Two records give a single 120-radial sweep that never closes, yet pattern 11 is still
    // present.
    EXPECT_EQ(radial_counts(*v), std::vector<std::size_t>{120});
    EXPECT_FALSE(v->sweeps[0].is_complete);
    EXPECT_EQ(v->sweeps[0].elevation_number, 1);
    EXPECT_EQ(v->vcp.pattern_number, 11);
}

TEST(RealVolumes, HeaderOnlyVolumeHasAPatternAndNoSweeps) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/KJKL_20240227_102059");
    auto v = decode_archive(read_bytes(path));
    ASSERT_TRUE(v) << v.error().display();
    // The file decodes to a pattern with cuts and RDA status but has no sweeps and no volume
    // block.
    EXPECT_TRUE(v->sweeps.empty());
    EXPECT_GT(v->vcp.cuts.size(), 0u);
    EXPECT_TRUE(v->rda_status);
    EXPECT_FALSE(v->volume_block);
}

TEST(RealVolumes, SingleChunkWithoutHeaderOrPattern) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2-chunks/Level2_KLBB_single_chunk");
    auto v = decode_archive(read_bytes(path));
    ASSERT_TRUE(v) << v.error().display();
    EXPECT_EQ(radial_counts(*v), std::vector<std::size_t>{120});
    EXPECT_FALSE(v->sweeps[0].is_complete);
    // With no MSG_5, the pattern is synthesised with number 0 and one cut, because every radial
    // shares a single elevation number.
    EXPECT_EQ(v->vcp.pattern_number, 0);
    ASSERT_EQ(v->vcp.cuts.size(), 1u);
}

TEST(RealVolumes, DamagedRecordsFailWithTheirControlWordOffset) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/KLBB20160601_150025_V06");
    const auto bytes = read_bytes(path);
    const auto spans = split_ldm_records(bytes).value();
    // A span's offset is the position of its 4-byte control word, so the payload starts at offset
    // + 4.
    const std::size_t third = spans[2].offset;

    auto corrupt = bytes;
    // XORs 200 payload bytes, starting 200 bytes into the payload, so the bzip2 magic survives and
    // the stream body is damaged.
    for (std::size_t i = third + 4 + 200; i < third + 4 + 400; ++i) corrupt[i] ^= std::byte{0xa5};
    auto missing_magic = bytes;
    // Overwrites the first three payload bytes, so the bzip2 magic is lost.
    std::memcpy(missing_magic.data() + third + 4, "XYZ", 3);
    // Keeps only 1000 bytes from the start of the third record, less than its control word plus
    // payload.
    const std::vector<std::byte> truncated(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(third + 1000));

    struct Case {
        const std::vector<std::byte>* buffer;
        std::string text;
    } cases[] = {
        {&corrupt, "Decode error: bzip2 decompression failed at record offset " + std::to_string(third) +
                       ": bzip2: invalid data"},
        {&missing_magic, "Decode error: bzip2 decompression failed at record offset " + std::to_string(third) +
                             ": bzip2: bz2 header missing"},
        {&truncated, "Decode error: unexpected EOF at offset " + std::to_string(third) + ": needed " +
                         std::to_string(spans[2].payload.size() + 4) + " bytes, 1000 available"},
    };
    for (const Case& c : cases) {
        auto v = decode_archive(*c.buffer);
        ASSERT_FALSE(v) << c.text;
        // The whole display text is compared, so the wording and offsets of these errors are
        // fixed.
        EXPECT_EQ(v.error().display(), c.text);
    }
}

TEST(RealVolumes, GzipWrappedFileIsNotUnwrapped) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/KLTX20050329_100015.gz");
    auto v = decode_archive(read_bytes(path));
    ASSERT_FALSE(v);
    // A gzip file handed over unwrapped fails as a Decode error and is not unwrapped.
    EXPECT_EQ(v.error().kind, ErrorKind::Decode);
}

}  // namespace
}  // namespace vorlan::nexrad
