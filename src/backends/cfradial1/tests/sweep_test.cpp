// Sweeps: ray spans, sweep modes and which variables become moments.
#include <gtest/gtest.h>

#include "backends/cfradial1/sweep_modes.hpp"
#include "backends/cfradial1/tests/volume_fixture.hpp"

namespace vorlan::cfradial1 {
namespace {

using namespace testing;

// Sweep index 1 covers rays 10..19 of the fixture. Its number is therefore 3 + 1 = 4 and its fixed
// angle 0.5 + 1 = 1.5, and its mode text "RHI" maps to ElevationSurveillance.
TEST(CfRadial1Sweep, SecondSweepKeepsStoredValuesOfItsRays) {
    NcWriter w;
    write_volume(w);
    auto sweep = sweep_of(w, 1);
    ASSERT_TRUE(sweep) << sweep.error().display();
    EXPECT_EQ(sweep->metadata.sweep_number, 4U);
    EXPECT_EQ(sweep->metadata.fixed_angle, 1.5);
    EXPECT_EQ(sweep->metadata.sweep_mode, SweepMode::ElevationSurveillance);
    EXPECT_TRUE(sweep->metadata.is_complete);
    EXPECT_FALSE(sweep->metadata.prt_mode);
    const auto& c = sweep->coordinates;
    ASSERT_EQ(c.time.size(), 10U);
    // Ray r holds time 1000 + r and azimuth r, so the sweep's first and last rays give times 1010
    // and 1019 and a first azimuth of 10.
    EXPECT_EQ(c.time.front(), 1010.0);
    EXPECT_EQ(c.time.back(), 1019.0);
    EXPECT_EQ(c.azimuth.front(), 10.0F);
    EXPECT_EQ(c.range, (std::vector<float>{250, 500, 750, 1000, 1250}));

    ASSERT_EQ(sweep->moments.size(), 1U);
    const MomentData& dbz = sweep->moments.at("DBZ");
    EXPECT_EQ(dbz.units, "dBZ");
    EXPECT_EQ(dbz.standard_name, "equivalent_reflectivity_factor");
    EXPECT_EQ(dbz.long_name, "Reflectivity");
    EXPECT_EQ(dbz.fill_value, -9999.0F);
    EXPECT_EQ(dbz.scale_factor, 0.5F);
    EXPECT_EQ(dbz.add_offset, 1.0F);
    ASSERT_EQ(dbz.data.rows(), 10U);
    ASSERT_EQ(dbz.data.columns(), FIXTURE_GATES);
    // DBZ keeps the stored values without scale_factor 0.5 or add_offset 1.0 applied. Ray 10 gate
    // 0 holds 10 * 10 + 0 = 100 and ray 19 gate 4 holds 194; with the scale and offset applied,
    // the first would read 51.
    EXPECT_EQ(dbz.data.at_unchecked(0, 0), 100.0F);
    EXPECT_EQ(dbz.data.at_unchecked(9, 4), 194.0F);
}

// The gate count decides which variables become moments. A time-by-something variable with fewer
// gates than range is dropped, and one with more is kept but cut to FIXTURE_GATES columns.
// One-dimensional variables such as PER_RAY and time are never moments.
TEST(CfRadial1Sweep, WhichVariablesAreMoments) {
    NcWriter w;
    write_volume(w);
    const int time = w.dim_id("time");
    const int range = w.dim_id("range");
    w.put(w.var("SHORT_GATES", NC_FLOAT, {time, w.dim("few", FIXTURE_GATES - 1)}),
          std::vector<double>(FIXTURE_RAYS * (FIXTURE_GATES - 1), 1.0));
    w.put(w.var("LONG_GATES", NC_FLOAT, {time, w.dim("many", FIXTURE_GATES + 2)}),
          std::vector<double>(FIXTURE_RAYS * (FIXTURE_GATES + 2), 2.0));
    w.put(w.var("PER_RAY", NC_FLOAT, {time}), std::vector<double>(FIXTURE_RAYS, 3.0));
    // ODD_ATTRS is still a moment, but of its attributes only the short _FillValue is expected to
    // be taken. The double scale_factor, the string-typed units and standard_name, and the byte
    // long_name are all left out, so units falls back to "unknown".
    const int odd = w.var("ODD_ATTRS", NC_SHORT, {time, range});
    w.att_short(odd, "_FillValue", -32768);
    w.att_double(odd, "scale_factor", 0.01);
    w.att_string(odd, "units", "dBZ");
    w.att_string(odd, "standard_name", "reflectivity");
    w.att_ubytes(odd, "long_name", {0x68, 0x69});
    w.put(odd, std::vector<int>(FIXTURE_RAYS * FIXTURE_GATES, -5));
    auto sweep = sweep_of(w, 0);
    ASSERT_TRUE(sweep) << sweep.error().display();

    EXPECT_FALSE(sweep->moments.count("SHORT_GATES"));
    EXPECT_FALSE(sweep->moments.count("PER_RAY"));
    EXPECT_FALSE(sweep->moments.count("time"));
    ASSERT_TRUE(sweep->moments.count("LONG_GATES"));
    EXPECT_EQ(sweep->moments.at("LONG_GATES").data.columns(), FIXTURE_GATES);
    const MomentData& odd_moment = sweep->moments.at("ODD_ATTRS");
    EXPECT_EQ(odd_moment.units, "unknown");
    EXPECT_EQ(odd_moment.fill_value, -32768.0F);
    EXPECT_FALSE(odd_moment.scale_factor);
    EXPECT_FALSE(odd_moment.standard_name);
    EXPECT_FALSE(odd_moment.long_name);
    // The short value -5 is read back unscaled as -5.0, because no scale_factor was taken.
    EXPECT_EQ(odd_moment.data.at_unchecked(9, 4), -5.0F);
}

// The fixture writes two sweep start indices, so index 2 is the first invalid one. The error
// carries the index that was asked for.
TEST(CfRadial1Sweep, IndexPastTheStartListIsInvalidSweepIndex) {
    NcWriter w;
    write_volume(w);
    auto sweep = sweep_of(w, 2);
    ASSERT_FALSE(sweep);
    EXPECT_EQ(sweep.error().kind, ErrorKind::InvalidSweepIndex);
    EXPECT_EQ(sweep.error().number, 2U);
}

TEST(CfRadial1Sweep, EachChargeOfASweepCanFailIt) {
    NcWriter w;
    write_volume(w);
    w.close();
    auto file = NcFile::open(w.path());
    ASSERT_TRUE(file) << file.error().display();
    GridBudget unbounded(CFRADIAL1_GRID_BOUND, file->size_bytes());
    auto source = read_sweep_source(*file, 0, unbounded);
    ASSERT_TRUE(source) << source.error().display();
    // With room for ever more cells the sweep is refused at each of its
    // charges in turn, then built. Its coordinates (10 rays of time, azimuth
    // and elevation, 5 ranges) take 180 bytes, its DBZ grid 10 x 5 cells.
    std::vector<std::string> refusals;  // each charge's first, up to " would take ..."
    // Each round leaves exactly `room` cells of the bound's base free and builds sweep 0 again.
    // The loop ends at the first build that fits; the 4096 limit stops a build that never fits
    // from looping forever.
    for (std::uint64_t room = 0;; ++room) {
        ASSERT_LT(room, 4096U) << "never built";
        GridBudget budget(CFRADIAL1_GRID_BOUND, 0);
        ASSERT_TRUE(budget.charge(CFRADIAL1_GRID_BOUND.base_cells - room, 1));
        // The row cache shares `budget`, so its read-ahead is charged to the same room. The build
        // runs inside refusals_as_errors so that a refused charge comes back as an error whose
        // text names it.
        auto sweep = refusals_as_errors([&] {
            MomentRowCache rows(budget);
            return build_cfradial1_sweep(*source, 0, rows, budget);
        });
        if (sweep) break;
        const std::string& text = sweep.error().text;
        // This cuts each refusal down to the charge and its amount. If the phrase is absent,
        // substr returns the whole text and the next assertion fails.
        const std::string what = text.substr(0, text.find(" would take this read past its bound"));
        ASSERT_NE(what, text) << text;
        // Only the part before " (" names a charge. Successive rounds refused by the same charge
        // for different amounts are therefore recorded once, keeping the first full text.
        const auto charge = [](const std::string& refused) { return refused.substr(0, refused.find(" (")); };
        if (refusals.empty() || charge(refusals.back()) != charge(what)) refusals.push_back(what);
    }
    ASSERT_EQ(refusals.size(), 4U) << ::testing::PrintToString(refusals);
    // The four charges must be refused in this order: coordinates first, row read-ahead last. The
    // order in which the build charges them is part of what this test checks.
    EXPECT_EQ(refusals[0], "coordinates of sweep 0 (180 bytes)");
    EXPECT_EQ(refusals[1].rfind("moments of sweep 0 (", 0), 0U) << refusals[1];
    EXPECT_EQ(refusals[2], "grid (10, 5)");
    EXPECT_EQ(refusals[3].rfind("moment rows read ahead (", 0), 0U) << refusals[3];
}

// A span runs from start to end inclusive. Start must not be negative, end must lie below the 20
// rays, and start may exceed end by one only, which yields an empty sweep.
TEST(CfRadial1Sweep, MalformedRaySpansFailWithoutReadingOutside) {
    struct Case {
        const char* what;
        std::vector<int> starts, ends;
        std::size_t sweep;
        std::uint64_t rays;  // when it reads
    };
    const Case cases[] = {
        {"negative start", {-1, 10}, {9, 19}, 0, 0},
        {"start past end + 1", {0, 12}, {9, 10}, 1, 0},
        {"end past the rays", {0, 10}, {9, 20}, 1, 0},
        {"empty span reads", {0, 10}, {9, 9}, 1, 1},
    };
    for (const Case& c : cases) {
        NcWriter w;
        write_site(w);
        write_coverage(w);
        write_sweeps(w, c.starts, c.ends);
        write_rays(w);
        auto sweep = sweep_of(w, c.sweep);
        // `rays` is only a flag here: nonzero means the span is valid and the sweep must read with
        // no rays.
        if (c.rays != 0) {
            ASSERT_TRUE(sweep) << c.what << ": " << sweep.error().display();
            EXPECT_TRUE(sweep->coordinates.time.empty()) << c.what;
            EXPECT_EQ(sweep->moments.at("DBZ").data.rows(), 0U) << c.what;
            continue;
        }
        ASSERT_FALSE(sweep) << c.what;
        EXPECT_EQ(sweep.error().kind, ErrorKind::InvalidFormat) << c.what;
    }
}

TEST(CfRadial1Sweep, SweepModeVariableShapes) {
    NcWriter w;
    write_site(w);
    write_coverage(w);
    // The empty mode list makes write_sweeps skip its string sweep_mode, so the char variable
    // below is the only one.
    write_sweeps(w, {0, 10}, {9, 19}, {});
    write_rays(w);
    const int sweep = w.dim_id("sweep");
    // Two 8-byte entries: "rhi" padded with blanks and "sur" padded with zero bytes. Both must be
    // cut to their text before being mapped to a mode.
    const std::string padded = std::string("rhi") + std::string(5, ' ') + std::string("sur\0\0\0\0\0", 8);
    w.put_text(w.var("sweep_mode", NC_CHAR, {sweep, w.dim("string_length", 8)}), padded);
    w.close();
    auto file = NcFile::open(w.path());
    ASSERT_TRUE(file);
    GridBudget budget(CFRADIAL1_GRID_BOUND, file->size_bytes());
    const auto modes = read_sweep_modes(*file, budget).value();
    EXPECT_EQ(std::vector<SweepMode>(modes.begin(), modes.end()),
              (std::vector<SweepMode>{SweepMode::ElevationSurveillance, SweepMode::AzimuthSurveillance}));

    NcWriter scalar;
    // A char sweep_mode without dimensions yields an empty list of modes, not one mode per
    // character.
    scalar.put_text(scalar.var("sweep_mode", NC_CHAR, {}), "r");
    scalar.close();
    auto scalar_file = NcFile::open(scalar.path());
    ASSERT_TRUE(scalar_file);
    EXPECT_TRUE(read_sweep_modes(*scalar_file, budget).value().empty());
}

TEST(CfRadial1Sweep, StringModesReadInSlicesAsEntryByEntry) {
    // Past one slice of entries, the last ones never written: they hold the
    // variable's fill value.
    constexpr std::size_t ENTRIES = 2500, WRITTEN = 1500;
    const char* const texts[] = {"ppi", "RHI", "vert", "no mode", ""};
    NcWriter w;
    const int modes = w.var("sweep_mode", NC_STRING, {w.dim("sweep", ENTRIES)});
    w.att_string(modes, "_FillValue", "sector");
    std::vector<const char*> written;
    // Entry j holds texts[j % 5], so the written entries cycle through the unrecognised "no mode"
    // and the empty text as well. The read must map each one exactly as sweep_mode_code does.
    for (std::size_t j = 0; j < WRITTEN; ++j) written.push_back(texts[j % std::size(texts)]);
    w.put_first_strings(modes, written);
    w.close();
    auto file = NcFile::open(w.path());
    ASSERT_TRUE(file);
    GridBudget budget(CFRADIAL1_GRID_BOUND, file->size_bytes());
    const auto read = read_sweep_modes(*file, budget);
    ASSERT_TRUE(read) << read.error().display();
    ASSERT_EQ(read->size(), ENTRIES);
    for (std::size_t j = 0; j < ENTRIES; ++j) {
        const SweepMode expected = j < WRITTEN ? sweep_mode_code(texts[j % std::size(texts)]) : SweepMode::Sector;
        ASSERT_EQ((*read)[j], expected) << "entry " << j;
    }
}

// Matching ignores letter case and accepts short forms. Any text not recognised maps to
// AzimuthSurveillance, including "manual", "unknown" and "rhi " with its trailing blank, which
// this path does not cut.
TEST(CfRadial1Sweep, SweepModeCodes) {
    const std::pair<const char*, SweepMode> cases[] = {
        {"azimuth_surveillance", SweepMode::AzimuthSurveillance}, {"PPI", SweepMode::AzimuthSurveillance},
        {"sur", SweepMode::AzimuthSurveillance},   {"RHI", SweepMode::ElevationSurveillance},
        {"elevation_surveillance", SweepMode::ElevationSurveillance}, {"Sector", SweepMode::Sector},
        {"sec", SweepMode::Sector},               {"pointing", SweepMode::Pointing},
        {"pnt", SweepMode::Pointing},             {"calibration", SweepMode::Calibration},
        {"CAL", SweepMode::Calibration},          {"vertical_pointing", SweepMode::VerticalPointing},
        {"vert", SweepMode::VerticalPointing},    {"coplane", SweepMode::Coplane},
        {"Manual_PPI", SweepMode::ManualPpi},     {"manual_rhi", SweepMode::ManualRhi},
        {"IDLE", SweepMode::Idle},                {"manual", SweepMode::AzimuthSurveillance},
        {"unknown", SweepMode::AzimuthSurveillance}, {"rhi ", SweepMode::AzimuthSurveillance},
    };
    for (const auto& [text, code] : cases) EXPECT_EQ(sweep_mode_code(text), code) << text;
}

}  // namespace
}  // namespace vorlan::cfradial1
