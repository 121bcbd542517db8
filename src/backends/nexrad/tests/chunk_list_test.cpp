// Real-time chunk lists: whole sets, subsets ending mid-sweep, gaps, and the
// three incomplete-sweep policies on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "backends/nexrad/level2.hpp"
#include "testing/testdata.hpp"
#include "volume_compare.hpp"

namespace vorlan::nexrad {
namespace {

using testing::expect_same_metadata;
using testing::expect_same_volume;
using vorlan::testing::read_folder_files;

// The chunks at the given list positions.
std::vector<std::vector<std::byte>> pick(const std::vector<std::vector<std::byte>>& chunks,
                                         const std::vector<std::size_t>& positions) {
    // Chunks are copied, and a position may repeat, as the duplicated volume-header chunk below
    // needs.
    std::vector<std::vector<std::byte>> picked;
    for (std::size_t p : positions) picked.push_back(chunks[p]);
    return picked;
}

// An inclusive range with the given positions left out: positions(0, 24, {9}) gives 0..8 and
// 10..24, 24 positions.
std::vector<std::size_t> positions(std::size_t first, std::size_t last, std::initializer_list<std::size_t> skipped = {}) {
    std::vector<std::size_t> list;
    for (std::size_t p = first; p <= last; ++p)
        if (std::find(skipped.begin(), skipped.end(), p) == skipped.end()) list.push_back(p);
    return list;
}

VolumeData read_chunks(std::vector<std::vector<std::byte>> chunks, IncompleteSweepPolicy policy) {
    auto volume = read_level2_chunks(std::move(chunks), policy);
    // EXPECT rather than ASSERT, because ASSERT cannot return from a function that returns a
    // value; the error's display text is printed on failure.
    EXPECT_TRUE(volume) << volume.error().display();
    return std::move(volume).value();
}

// Counts rows made entirely of NaN, which is how padded azimuth bins that no ray reached show up.
std::size_t all_nan_rows(const Grid<float>& grid) {
    std::size_t rows = 0;
    for (std::size_t r = 0; r < grid.rows(); ++r)
        rows += std::all_of(grid.row(r), grid.row(r) + grid.columns(), [](float v) { return std::isnan(v); });
    return rows;
}

// nexrad_chunks_KLOT: position 0 is the S chunk, each later chunk one record
// of 120 radials; sweeps 0-5 take 6 chunks each (720 radials), sweeps 6-11
// take 3 (360 radials): sweep 1 is chunks 7-12, sweep 6 chunks 37-39.
class KlotChunks : public ::testing::Test {
protected:
    void SetUp() override {
        VORLAN_TESTDATA_FILE(dir, "nexrad-level2-chunks/nexrad_chunks_KLOT");
        chunks_ = read_folder_files(dir);
        // 1 S chunk + 6 sweeps x 6 records + 6 sweeps x 3 records = 55.
        ASSERT_EQ(chunks_.size(), 55u);
    }
    std::vector<std::vector<std::byte>> chunks_;
};

TEST_F(KlotChunks, TheWholeSetInOrder) {
    const VolumeData volume = read_chunks(chunks_, IncompleteSweepPolicy::Keep);
    EXPECT_EQ(volume.sweeps.size(), 12u);
    EXPECT_TRUE(volume.metadata.incomplete_sweeps.empty());
    EXPECT_EQ(volume.metadata.instrument_name, "KLOT");
    EXPECT_EQ(volume.metadata.attributes.at("scan_name"), "VCP-35");
    std::vector<std::byte> joined;
    for (const auto& chunk : chunks_) joined.insert(joined.end(), chunk.begin(), chunk.end());
    // The chunks joined end to end must decode to the same volume as the chunk list, and scanning
    // the list must give the same metadata.
    auto from_bytes = read_level2_bytes(joined, IncompleteSweepPolicy::Keep);
    ASSERT_TRUE(from_bytes);
    expect_same_volume(volume, *from_bytes);
    auto scanned = scan_level2_chunks(chunks_);
    ASSERT_TRUE(scanned) << scanned.error().display();
    expect_same_metadata(*scanned, volume.metadata);
}

TEST_F(KlotChunks, EndingMidSweepUnderEachPolicy) {
    // The S chunk plus records 1..3, which is 360 of sweep 0's 720 radials.
    const auto subset = pick(chunks_, positions(0, 3));  // half of sweep 0
    const VolumeData kept = read_chunks(subset, IncompleteSweepPolicy::Keep);
    ASSERT_EQ(kept.sweeps.size(), 1u);
    EXPECT_EQ(kept.sweeps[0].coordinates.azimuth.size(), 360u);
    EXPECT_FALSE(kept.sweeps[0].metadata.is_complete);
    EXPECT_EQ(kept.metadata.incomplete_sweeps, (std::vector<std::uint64_t>{0}));

    const VolumeData dropped = read_chunks(subset, IncompleteSweepPolicy::Drop);
    EXPECT_TRUE(dropped.sweeps.empty());
    EXPECT_TRUE(dropped.metadata.sweep_group_names.empty());
    EXPECT_EQ(dropped.metadata.incomplete_sweeps, kept.metadata.incomplete_sweeps);

    const VolumeData padded = read_chunks(subset, IncompleteSweepPolicy::Pad);
    ASSERT_EQ(padded.sweeps.size(), 1u);
    const SweepData& sweep = padded.sweeps[0];
    // Pad regrids onto 720 bins of 0.5 degrees, centred from 0.25 to 359.75.
    ASSERT_EQ(sweep.coordinates.azimuth.size(), 720u);
    EXPECT_EQ(sweep.coordinates.azimuth[0], 0.25f);
    EXPECT_EQ(sweep.coordinates.azimuth[719], 359.75f);
    // Only 360 rays exist for the 720 bins, so at least 360 rows must stay NaN.
    EXPECT_GE(all_nan_rows(sweep.moments.at("DBZH").data), 360u);
    EXPECT_TRUE(std::all_of(sweep.coordinates.time.begin(), sweep.coordinates.time.end(),
                            [](double t) { return std::isfinite(t); }));
    // The kept rays keep their own times; the padded bins continue the line.
    const auto [first, last] = std::minmax_element(kept.sweeps[0].coordinates.time.begin(),
                                                   kept.sweeps[0].coordinates.time.end());
    const auto [padded_first, padded_last] =
        std::minmax_element(sweep.coordinates.time.begin(), sweep.coordinates.time.end());
    // The earliest time is a real ray's; the last bin extends the time line beyond the last kept
    // ray.
    EXPECT_EQ(*padded_first, *first);
    EXPECT_GT(*padded_last, *last);
}

TEST_F(KlotChunks, AGapLeavesASweepIncompleteAndDropSkipsItsName) {
    const auto with_gap = pick(chunks_, positions(0, 24, {9}));  // one record missing from sweep 1
    const VolumeData kept = read_chunks(with_gap, IncompleteSweepPolicy::Keep);
    // Chunks 1..24 cover sweeps 0..3; chunk 9 falls in sweep 1 (chunks 7..12), which is left with
    // 5 records, 600 radials.
    ASSERT_EQ(kept.sweeps.size(), 4u);
    EXPECT_EQ(kept.sweeps[1].coordinates.azimuth.size(), 600u);
    EXPECT_EQ(kept.metadata.incomplete_sweeps, (std::vector<std::uint64_t>{1}));

    const VolumeData dropped = read_chunks(with_gap, IncompleteSweepPolicy::Drop);
    ASSERT_EQ(dropped.sweeps.size(), 3u);
    // Drop removes the sweep but keeps the other names at their original indices, so sweep_1 is
    // missing and no name shifts.
    EXPECT_EQ(dropped.metadata.sweep_group_names, (std::vector<std::string>{"sweep_0", "sweep_2", "sweep_3"}));
    EXPECT_EQ(dropped.metadata.sweep_fixed_angles,
              (std::vector<double>{kept.metadata.sweep_fixed_angles[0], kept.metadata.sweep_fixed_angles[2],
                                   kept.metadata.sweep_fixed_angles[3]}));
    EXPECT_EQ(dropped.metadata.incomplete_sweeps, kept.metadata.incomplete_sweeps);
    // Volume-level attributes are unchanged by Drop, including the record of which sweep was
    // incomplete.
    EXPECT_EQ(dropped.metadata.nexrad_attrs, kept.metadata.nexrad_attrs);
    // The sweep named sweep_2 carries sweep_number 3, the elevation number from the data, not its
    // position 1 in the list.
    EXPECT_EQ(dropped.sweeps[1].metadata.sweep_number, 3u);

    const VolumeData padded = read_chunks(with_gap, IncompleteSweepPolicy::Pad);
    ASSERT_EQ(padded.sweeps.size(), 4u);
    EXPECT_EQ(padded.sweeps[0].coordinates.azimuth.size(), 720u);  // complete: untouched
    const SweepData& regridded = padded.sweeps[1];
    ASSERT_EQ(regridded.coordinates.azimuth.size(), 720u);
    // One missing record of 120 radials leaves at least 120 of the 720 bins empty.
    EXPECT_GE(all_nan_rows(regridded.moments.at("VRADH").data), 120u);
    // Only sweep contents differ under Pad: with the sweeps emptied, both volumes must compare
    // equal.
    expect_same_volume(VolumeData{kept.metadata, {}}, VolumeData{padded.metadata, {}});
}

TEST_F(KlotChunks, AGapInAOneDegreeSweepPadsTo360Bins) {
    // Chunk 38 lies in sweep 6 (chunks 37..39), leaving 240 of its 360 radials.
    const VolumeData padded = read_chunks(pick(chunks_, positions(0, 54, {38})), IncompleteSweepPolicy::Pad);
    ASSERT_EQ(padded.sweeps.size(), 12u);
    EXPECT_EQ(padded.metadata.incomplete_sweeps, (std::vector<std::uint64_t>{6}));
    const SweepData& sweep = padded.sweeps[6];
    ASSERT_EQ(sweep.coordinates.azimuth.size(), 360u);
    // A 360-radial sweep regrids onto 1 degree bins centred at 0.5, 1.5 and so on.
    EXPECT_EQ(sweep.coordinates.azimuth[0], 0.5f);
    EXPECT_GE(all_nan_rows(sweep.moments.at("DBZH").data), 120u);
}

TEST_F(KlotChunks, AVolumeHeaderAfterTheFirstChunkIsRefused) {
    // The third chunk repeats the S chunk; chunk positions in the error are zero-based, so it is
    // "chunk 2", while the scan below of {0, 0} names "chunk 1".
    auto joined = read_level2_chunks(pick(chunks_, {0, 1, 0}), IncompleteSweepPolicy::Keep);
    ASSERT_FALSE(joined);
    EXPECT_EQ(joined.error().kind, ErrorKind::InvalidFormat);
    // rfind at position 0 returning 0 tests that the text starts with the expected prefix.
    EXPECT_EQ(joined.error().text.rfind("chunk 2 starts with an AR2V volume header", 0), 0u);
    auto scanned = scan_level2_chunks(pick(chunks_, {0, 0}));
    ASSERT_FALSE(scanned);
    EXPECT_EQ(scanned.error().text.rfind("chunk 1 starts", 0), 0u);
}

TEST(ChunkList, EmptyListsAndEmptyChunks) {
    // An empty list is refused as InvalidFormat by both reading and scanning, before any decoding.
    auto empty = read_level2_chunks({}, IncompleteSweepPolicy::Keep);
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().kind, ErrorKind::InvalidFormat);
    EXPECT_EQ(scan_level2_chunks({}).error().kind, ErrorKind::InvalidFormat);
    // One empty chunk joins; the empty stream is then refused by the decoder.
    auto one_empty = read_level2_chunks({{}}, IncompleteSweepPolicy::Keep);
    ASSERT_FALSE(one_empty);
    EXPECT_EQ(one_empty.error().display(),
              "Decode error: unsupported NEXRAD record format (LDM expected; CTM not yet supported)");
}

TEST(ChunkList, MrleChunkSet) {
    VORLAN_TESTDATA_FILE(dir, "nexrad-level2-chunks/netbymatt-230");
    auto metadata = scan_level2_chunks(read_folder_files(dir));
    ASSERT_TRUE(metadata) << metadata.error().display();
    // Supplemental word 0x0050: MRLE with two extra low cuts (repeated 0.5 and
    // 0.9 degree tilts mid-volume).
    EXPECT_EQ(metadata->nexrad_attrs->dynamic_scan_type, "MRLE x 2");
    // 21 sweep groups, one per cut, with cut 10 the first extra MRLE cut and cut 12 the second.
    EXPECT_EQ(metadata->sweep_group_names.size(), 21u);
    EXPECT_EQ(metadata->attributes.at("scan_name"), "VCP-212");
    const auto& cuts = metadata->nexrad_attrs->sweep_attrs;
    ASSERT_EQ(cuts.size(), 21u);
    EXPECT_TRUE(cuts[10].mrle_cut);
    EXPECT_EQ(cuts[10].mrle_sequence_number, 1);
    EXPECT_EQ(cuts[12].mrle_sequence_number, 2);
    EXPECT_FALSE(cuts[0].mrle_cut);
    EXPECT_EQ(cuts[0].waveform_type, "contiguous_surveillance");
    EXPECT_EQ(cuts[0].channel_config, "sz2_phase_coding");
}

TEST(ChunkList, ASingleIntermediateChunk) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2-chunks/Level2_KLBB_single_chunk");
    // A lone intermediate chunk with no volume header still decodes to one sweep.
    const VolumeData volume = read_chunks({vorlan::testing::read_bytes(path)}, IncompleteSweepPolicy::Keep);
    ASSERT_EQ(volume.sweeps.size(), 1u);
    EXPECT_EQ(volume.metadata.instrument_name, "KLBB");
    EXPECT_EQ(volume.metadata.attributes.at("vcp_description"), "Unknown VCP");  // pattern synthesised
    // A single chunk never reaches its sweep's end, so sweep 0 is reported incomplete.
    EXPECT_EQ(volume.metadata.incomplete_sweeps, (std::vector<std::uint64_t>{0}));
}

}  // namespace
}  // namespace vorlan::nexrad
