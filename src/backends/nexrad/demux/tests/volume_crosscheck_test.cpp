// The raw words of a sweep span against the float grids the whole-volume
// reader builds from the same chunks: (raw - offset) / scale where raw >= 2
// (>= 3 for CFP, whose code 2 also marks no value), NaN below.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "backends/nexrad/demux/encoding.hpp"
#include "backends/nexrad/demux/sweep.hpp"
#include "backends/nexrad/level2.hpp"
#include "stream_builder.hpp"
#include "testing/testdata.hpp"

namespace vorlan::nexrad::demux {
namespace {

// Concatenates chunks first through last, both inclusive. last must be below chunks.size().
std::vector<std::byte> joined(const std::vector<std::vector<std::byte>>& chunks, std::size_t first, std::size_t last) {
    std::vector<std::byte> span;
    for (std::size_t i = first; i <= last; ++i) span.insert(span.end(), chunks[i].begin(), chunks[i].end());
    return span;
}

TEST(VolumeCrosscheck, RawWordsMatchTheVolumeGrids) {
    VORLAN_TESTDATA_FILE(folder, "nexrad-level2-chunks/nexrad_chunks_KLOT");
    const auto chunks = vorlan::testing::read_folder_files(folder);
    // Incomplete sweeps are kept, so both sweeps appear in the volume.
    auto volume = read_level2_chunks(chunks, IncompleteSweepPolicy::Keep);
    ASSERT_TRUE(volume) << volume.error().display();
    // Files 1-6 (chunks 2-7) are sweep 0, files 7-12 (chunks 8-13) sweep 1.
    const auto surveillance = joined(chunks, 1, 6);
    const auto doppler = joined(chunks, 7, 12);
    struct Case {
        MomentKind kind;
        std::uint8_t width;
        std::size_t sweep;
        const std::vector<std::byte>& span;
    };
    for (const auto& c : {Case{MomentKind::Reflectivity, 8, 0, surveillance},
                          Case{MomentKind::DifferentialReflectivity, 16, 0, surveillance},
                          Case{MomentKind::DifferentialPhase, 16, 0, surveillance},
                          Case{MomentKind::CorrelationCoefficient, 8, 0, surveillance},
                          Case{MomentKind::ClutterFilterPower, 8, 0, surveillance},
                          Case{MomentKind::Velocity, 8, 1, doppler}}) {
        // Names the moment on any failure inside this case.
        SCOPED_TRACE(std::string(short_name(c.kind)));
        const auto& sweep = volume->sweeps.at(c.sweep);
        const auto moment = sweep.moments.find(std::string(odim_name(c.kind)));
        ASSERT_NE(moment, sweep.moments.end());
        const Grid<float>& grid = moment->second.data;
        ASSERT_EQ(grid.rows(), 720u);

        auto report = sweep_moment_encoding(c.span);
        ASSERT_TRUE(report);
        // The scale and offset checked below come from the encoding report for this span, indexed
        // by kind.
        const auto& encoding = *report->moments[index_of(c.kind)];
        // Decodes into 720 sorted rows of 1840 gates at the case's width. The volume grid's
        // columns must fit within those gates.
        auto words = decode_sweep_moment(testing::make_request(c.kind, 720, 1840, c.width), true, c.span);
        ASSERT_TRUE(words) << words.error().text;
        ASSERT_LE(grid.columns(), words->gates());

        const unsigned lowest_valued = c.kind == MomentKind::ClutterFilterPower ? 3 : 2;
        // Sorted row r holds the radial that arrived at order[r]. Matching the volume's azimuth to
        // that radial's azimuth ties the two row orders together.
        const auto order = testing::azimuth_order(report->azimuth);
        for (std::size_t r = 0; r < 720; ++r) {
            ASSERT_EQ(sweep.coordinates.azimuth[r], report->azimuth[order[r]]);
            for (std::size_t g = 0; g < grid.columns(); ++g) {
                // Reads the raw word at the case's output width.
                const unsigned raw = c.width == 8 ? words->as<std::uint8_t>().row(r)[g] : words->as<std::uint16_t>().row(r)[g];
                const float value = grid.row(r)[g];
                if (raw < lowest_valued) {
                    ASSERT_TRUE(std::isnan(value)) << r << ", " << g;
                } else {
                    // The float from the volume must equal the value rebuilt from the raw word
                    // exactly, not within a tolerance.
                    ASSERT_EQ(value, (static_cast<float>(raw) - encoding.offset) / encoding.scale) << r << ", " << g;
                }
            }
        }
    }
}

}  // namespace
}  // namespace vorlan::nexrad::demux
