// The transform on the velocity sweeps of a recorded NEXRAD volume: the same
// folds as the literal version, and known refolding undone.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "backends/nexrad/level2.hpp"
#include "literal_dealias.hpp"
#include "testing/testdata.hpp"
#include "transforms/dealias/mod.hpp"

namespace vorlan::dealias::testing {
namespace {

// One velocity sweep of the volume: its position among the volume's sweeps, its velocities, and
// which gates hold a value.
struct VelocitySweep {
    std::size_t index;
    Grid<float> velocity;
    Grid<bool> valid;
    // Just above the largest measured speed; the decoded model carries no
    // Nyquist velocity.
    float nyquist;
};

// Reads the volume while keeping incomplete sweeps and takes only the sweeps with a VRADH moment.
// NaN gates are invalid. The Nyquist is set 0.25 above the largest absolute valid velocity, so
// every valid velocity lies strictly inside (-nyquist, nyquist).
std::vector<VelocitySweep> velocity_sweeps(const std::filesystem::path& path) {
    auto volume = nexrad::read_level2_file(path.string(), nexrad::IncompleteSweepPolicy::Keep);
    EXPECT_TRUE(volume.ok()) << volume.error().display();
    std::vector<VelocitySweep> sweeps;
    if (!volume.ok()) return sweeps;
    for (std::size_t s = 0; s < volume->sweeps.size(); ++s) {
        const auto found = volume->sweeps[s].moments.find("VRADH");
        if (found == volume->sweeps[s].moments.end()) continue;
        VelocitySweep sweep{s, found->second.data, Grid<bool>(found->second.data.rows(), found->second.data.columns()),
                            0};
        float fastest = 0;
        for (std::size_t i = 0; i < sweep.velocity.size(); ++i) {
            sweep.valid.data()[i] = !std::isnan(sweep.velocity.data()[i]);
            if (sweep.valid.data()[i]) fastest = std::max(fastest, std::fabs(sweep.velocity.data()[i]));
        }
        sweep.nyquist = fastest + 0.25f;
        sweeps.push_back(std::move(sweep));
    }
    return sweeps;
}

// Each sweep is checked twice. One run uses the default options with wrapping rays. The other uses
// a narrower set without wrapping: 5 splits, ray skip 3, no gate skip and no centring. The fast
// folds must equal the literal ones gate for gate.
TEST(DealiasRealSweeps, GiveTheLiteralFolds) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/KLBB20160601_150025_V06");
    const std::vector<VelocitySweep> sweeps = velocity_sweeps(path);
    ASSERT_EQ(sweeps.size(), 9u);
    DealiasOptions narrow;
    narrow.interval_splits = 5;
    narrow.skip_between_rays = 3;
    narrow.skip_along_ray = 0;
    narrow.centered = false;
    for (const VelocitySweep& sweep : sweeps) {
        for (const bool wrap : {true, false}) {
            const DealiasOptions options = wrap ? DealiasOptions{} : narrow;
            auto fast = dealias_region_based(sweep.velocity, sweep.valid, sweep.nyquist, wrap, options);
            ASSERT_TRUE(fast.ok()) << fast.error().display();
            const Grid<std::int32_t> slow = literal_dealias(sweep.velocity, sweep.valid, sweep.nyquist, wrap, options);
            EXPECT_TRUE(std::equal(slow.data(), slow.data() + slow.size(), fast->data()))
                << "sweep " << sweep.index << ", wrap " << wrap;
        }
    }
}

TEST(DealiasRealSweeps, RefoldingAtALowerNyquistIsUndone) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level2/KLBB20160601_150025_V06");
    for (const VelocitySweep& sweep : velocity_sweeps(path)) {
        // Only sweeps with 720 rays are refolded.
        if (sweep.velocity.rows() != 720) continue;
        DealiasOptions options;
        options.centered = false;
        auto folds = dealias_region_based(sweep.velocity, sweep.valid, sweep.nyquist, true, options);
        ASSERT_TRUE(folds.ok());
        // Fold the dealiased field into three quarters of the Nyquist
        // interval, remembering by how many intervals each gate moved.
        const float lower = sweep.nyquist * 0.75f;
        Grid<float> refolded = sweep.velocity;
        Grid<std::int32_t> moved(refolded.rows(), refolded.columns());
        for (std::size_t i = 0; i < refolded.size(); ++i) {
            if (!sweep.valid.data()[i]) continue;
            const double truth = sweep.velocity.data()[i] + 2.0 * sweep.nyquist * folds->data()[i];
            // moved counts how many intervals of width 2·lower the dealiased value must drop to
            // land in [-lower, lower). For example, with lower 15 a true 20 gives floor(35 / 30) =
            // 1 and is refolded to -10.
            moved.data()[i] = static_cast<std::int32_t>(std::floor((truth + lower) / (2.0 * lower)));
            refolded.data()[i] = static_cast<float>(truth - 2.0 * lower * moved.data()[i]);
        }
        auto refolds = dealias_region_based(refolded, sweep.valid, lower, true, options);
        ASSERT_TRUE(refolds.ok());
        std::map<std::int32_t, std::size_t> residuals;
        std::size_t valid = 0;
        for (std::size_t i = 0; i < refolded.size(); ++i) {
            if (!sweep.valid.data()[i]) continue;
            ++valid;
            // Tallies, for each difference between the recovered and the applied shift, how many
            // valid gates show it.
            ++residuals[refolds->data()[i] - moved.data()[i]];
        }
        // Noisy gates aside, every gate gets back what it was moved by, up
        // to one shift common to the sweep.
        std::size_t agreeing = 0;
        for (const auto& [shift, count] : residuals) agreeing = std::max(agreeing, count);
        // The most common difference must cover at least 98% of the valid gates, with the
        // percentage taken in integer division.
        EXPECT_GE(agreeing, valid * 98 / 100) << "sweep " << sweep.index;
    }
}

}  // namespace
}  // namespace vorlan::dealias::testing
