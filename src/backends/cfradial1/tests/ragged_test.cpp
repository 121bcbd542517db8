// Ragged moments (n_points with ray_start_index / ray_n_gates) and the faults
// that end a sweep read instead of dropping a moment.
#include <gtest/gtest.h>

#include <cmath>

#include "backends/cfradial1/tests/volume_fixture.hpp"

namespace vorlan::cfradial1 {
namespace {

using namespace testing;

// Ray r holds r % 5 of the 5 range gates, packed one ray after the other, gate g
// storing r * 10 + g.
struct RaggedIndex {
    std::vector<int> starts, counts;
    std::size_t points = 0;
};

// Ray r starts where ray r - 1 ended and holds r % 5 gates; for example, ray 12 starts at
// 0+1+2+3+4+0+1+2+3+4+0+1 = 21 and holds 2. The running total ends as the size of n_points.
RaggedIndex packed_index() {
    RaggedIndex index;
    for (std::size_t r = 0; r < FIXTURE_RAYS; ++r) {
        index.starts.push_back(static_cast<int>(index.points));
        index.counts.push_back(static_cast<int>(r % FIXTURE_GATES));
        index.points += r % FIXTURE_GATES;
    }
    return index;
}

// The index written comes from `index`, which may be broken, but VEL's values always come from the
// unbroken packed_index, so each case differs from the good file only in the index.
void write_ragged(NcWriter& w, const RaggedIndex& index, std::size_t index_rays = FIXTURE_RAYS) {
    const int points = w.dim("n_points", index.points);
    // With the full ray count the index lies on the existing time dimension; otherwise a shorter
    // dimension of its own is defined, so rays past index_rays have no entry.
    const int rays = index_rays == FIXTURE_RAYS ? w.dim_id("time") : w.dim("index_rays", index_rays);
    w.put(w.var("ray_start_index", NC_INT, {rays}), std::vector<int>(index.starts.begin(), index.starts.begin() + index_rays));
    w.put(w.var("ray_n_gates", NC_INT, {rays}), std::vector<int>(index.counts.begin(), index.counts.begin() + index_rays));
    const RaggedIndex stored = packed_index();
    std::vector<int> values(index.points);
    for (std::size_t r = 0; r < FIXTURE_RAYS; ++r)
        for (int g = 0; g < stored.counts[r]; ++g)
            values[static_cast<std::size_t>(stored.starts[r] + g)] = static_cast<int>(r * 10) + g;
    // VEL is stored as 16-bit integers with a scale factor; only n_points shapes it, so
    // ray_start_index and ray_n_gates are all that place its values on rays.
    const int vel = w.var("VEL", NC_SHORT, {points});
    w.att_text(vel, "units", "m/s");
    w.att_float(vel, "scale_factor", 0.01F);
    w.put(vel, values);
}

void write_ragged_volume(NcWriter& w, const RaggedIndex& index, std::size_t index_rays = FIXTURE_RAYS) {
    write_site(w);
    write_coverage(w);
    write_sweeps(w);
    write_rays(w);
    write_ragged(w, index, index_rays);
}

TEST(CfRadial1Ragged, RaysTakeTheirGatesInStorageOrder) {
    NcWriter w;
    write_ragged_volume(w, packed_index());
    auto sweep = sweep_of(w, 1);
    ASSERT_TRUE(sweep) << sweep.error().display();
    ASSERT_EQ(sweep->moments.size(), 2U);  // DBZ and VEL
    const MomentData& vel = sweep->moments.at("VEL");
    EXPECT_EQ(vel.units, "m/s");
    EXPECT_EQ(vel.scale_factor, 0.01F);
    // The test expects sweep 1 to hold rays 10 to 19, so row r of the grid is ray r + 10.
    ASSERT_EQ(vel.data.rows(), 10U);
    ASSERT_EQ(vel.data.columns(), FIXTURE_GATES);
    for (std::size_t row = 0; row < 10; ++row) {
        const std::size_t ray = row + 10;
        for (std::size_t g = 0; g < FIXTURE_GATES; ++g) {
            const float value = vel.data.at_unchecked(row, g);
            // Data stays unscaled despite the 0.01 scale factor. For example, ray 13 has 13 % 5 =
            // 3 gates, reading 130, 131 and 132, and its gates 3 and 4 are NaN.
            if (g < ray % FIXTURE_GATES) {
                EXPECT_EQ(value, static_cast<float>(ray * 10 + g)) << ray << " " << g;
            } else {
                EXPECT_TRUE(std::isnan(value)) << ray << " " << g;
            }
        }
    }
}

TEST(CfRadial1Ragged, BrokenIndexFailsNamingTheVariables) {
    struct Case {
        const char* what;
        void (*change)(RaggedIndex&);
        std::size_t index_rays;
        const char* text;
    };
    // Each case breaks ray 12 or ray 19, or shortens the index to 15 entries, all within sweep 1's
    // rays. Ray 19 normally starts at 36 with 4 gates; moving it to 40 asks for points 40 to 43 of
    // 40. The error text must name the values and the variables.
    const Case cases[] = {
        {"negative start", [](RaggedIndex& i) { i.starts[12] = -1; }, FIXTURE_RAYS,
         "ray_start_index -1 and ray_n_gates 2 of ray 12 of VEL are negative"},
        {"negative count", [](RaggedIndex& i) { i.counts[12] = -2; }, FIXTURE_RAYS,
         "ray_start_index 21 and ray_n_gates -2 of ray 12 of VEL are negative"},
        {"more gates than range", [](RaggedIndex& i) { i.counts[12] = 6; }, FIXTURE_RAYS,
         "ray_n_gates 6 of ray 12 of VEL exceeds the 5 gates of range"},
        {"past the points", [](RaggedIndex& i) { i.starts[19] = static_cast<int>(i.points); }, FIXTURE_RAYS,
         "ray_start_index 40 and ray_n_gates 4 of ray 19 of VEL run past its 40 points"},
        {"index shorter than the rays", [](RaggedIndex&) {}, 15,
         "ray_start_index and ray_n_gates of VEL have no entry for ray 15"},
    };
    // A fresh writer per case gives each case its own file.
    for (const Case& c : cases) {
        RaggedIndex index = packed_index();
        c.change(index);
        NcWriter w;
        write_ragged_volume(w, index, c.index_rays);
        auto sweep = sweep_of(w, 1);
        ASSERT_FALSE(sweep) << c.what;
        EXPECT_EQ(sweep.error().kind, ErrorKind::DataConversion) << c.what;
        EXPECT_EQ(sweep.error().text, c.text) << c.what;
    }
}

TEST(CfRadial1Ragged, OneDimensionalVariablesWithoutTheIndexStayOut) {
    NcWriter w;
    write_volume(w);
    // A one-dimensional variable on n_points with no ragged index of its own must not appear as a
    // moment.
    w.put(w.var("POINTS", NC_FLOAT, {w.dim("n_points", 7)}), std::vector<double>(7, 1.0));
    auto sweep = sweep_of(w, 0);
    ASSERT_TRUE(sweep) << sweep.error().display();
    EXPECT_FALSE(sweep->moments.count("POINTS"));
}

// The grid of a header this large would take more than 1 GiB: the read stops
// before allocating, at the cell bound or the read's grid budget (which one
// depends on the file's size on disk), and says why instead of dropping the
// moment.
TEST(CfRadial1Ragged, MomentPastTheCellBoundFailsTheRead) {
    // 16384 rays times 16385 gates is 268451840 cells, just over the 268435456 (2^28) in the
    // expected text; as floats that is 1073807360 bytes, past 1 GiB.
    constexpr std::size_t RAYS = std::size_t{1} << 14;
    constexpr std::size_t GATES = RAYS + 1;
    NcWriter w;
    write_site(w);
    write_coverage(w);
    write_sweeps(w, {0}, {static_cast<int>(RAYS) - 1}, {"ppi"});
    const int time = w.dim("time", RAYS);
    const int range = w.dim("range", GATES);
    w.put(w.var("time", NC_DOUBLE, {time}), std::vector<double>(RAYS, 0.0));
    w.put(w.var("azimuth", NC_FLOAT, {time}), std::vector<double>(RAYS, 0.0));
    w.put(w.var("elevation", NC_FLOAT, {time}), std::vector<double>(RAYS, 0.5));
    w.put(w.var("range", NC_FLOAT, {range}), std::vector<double>(GATES, 100.0));
    // Never written, so the file stays small on disk while its header still declares the full
    // grid.
    w.var("HUGE", NC_FLOAT, {time, range});  // never written
    auto sweep = sweep_of(w, 0);
    ASSERT_FALSE(sweep);
    EXPECT_EQ(sweep.error().kind, ErrorKind::DataConversion);
    const std::string& text = sweep.error().text;
    // Either bound may stop the read, so both messages are accepted, the second checked only as a
    // prefix.
    EXPECT_TRUE(text == "variable HUGE selects more than 268435456 values" ||
                text.rfind("grid (16384, 16385) would take this read past its bound", 0) == 0)
        << text;
}

}  // namespace
}  // namespace vorlan::cfradial1
