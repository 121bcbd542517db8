// The option and data checks of the dealiasing entry: their order and texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fields.hpp"
#include "transforms/dealias/mod.hpp"

namespace vorlan::dealias::testing {
namespace {

// Both skip-too-wide texts end with this shared suffix.
const char* const WIDER = " \u2014 a gap search wider than the grid itself is never meaningful";

// Only the two skips are set; every other option keeps its default.
DealiasOptions with_skips(std::int32_t between_rays, std::int32_t along_ray) {
    DealiasOptions options;
    options.skip_between_rays = between_rays;
    options.skip_along_ray = along_ray;
    return options;
}

// The default skips are wider than the small grids here.
std::string failure_text(const Grid<float>& velocity, const Grid<bool>& valid, float nyquist,
                         const DealiasOptions& options = with_skips(1, 1)) {
    // Wrap is always on here. A pass returns the marker "(passed)", so passing and failing cases
    // compare the same way, and every failure must be of the dealiasing kind.
    auto result = dealias_region_based(velocity, valid, nyquist, true, options);
    if (result.ok()) return "(passed)";
    EXPECT_EQ(result.error().kind, ErrorKind::Dealiasing);
    return result.error().text;
}

// The table pins the order of the checks: a shape mismatch is reported even when the Nyquist
// velocity is also bad. Zero, negative zero, NaN and infinity each print in their own form, and
// skips exactly equal to the ray and gate counts pass, so those limits are inclusive.
TEST(DealiasChecks, EachFaultReadsItsText) {
    const Grid<float> velocity(360, 1000);
    const Grid<bool> valid(360, 1000, true);
    DealiasOptions no_splits;
    no_splits.interval_splits = 0;
    struct Case {
        Grid<bool> mask;
        float nyquist;
        DealiasOptions options;
        std::string text;
    } cases[] = {
        {Grid<bool>(360, 919), 10, {}, "velocity shape (360, 1000) does not match mask shape (360, 919)"},
        // The shape is checked before the Nyquist velocity.
        {Grid<bool>(359, 1000), 0, {}, "velocity shape (360, 1000) does not match mask shape (359, 1000)"},
        {valid, 0, {}, "nyquist must be finite and positive, got 0"},
        {valid, -0.0f, {}, "nyquist must be finite and positive, got -0"},
        {valid, -5, {}, "nyquist must be finite and positive, got -5"},
        {valid, std::numeric_limits<float>::quiet_NaN(), {}, "nyquist must be finite and positive, got NaN"},
        {valid, std::numeric_limits<float>::infinity(), {}, "nyquist must be finite and positive, got inf"},
        {valid, 10, no_splits, "interval_splits must be at least 1"},
        {valid, 10, with_skips(-1, 100),
         "skip_between_rays and skip_along_ray must be non-negative, got -1 and 100"},
        {valid, 10, with_skips(361, 100),
         std::string("skip_between_rays (361) must not exceed this sweep's own ray count (360)") + WIDER},
        {valid, 10, with_skips(100, 1001),
         std::string("skip_along_ray (1001) must not exceed this sweep's own gate count (1000)") + WIDER},
        {valid, 10, with_skips(360, 1000), "(passed)"},
    };
    // Every case shares the 360 x 1000 velocity grid; only the mask, Nyquist velocity and options
    // change.
    for (const auto& c : cases) EXPECT_EQ(failure_text(velocity, c.mask, c.nyquist, c.options), c.text);
}

// The smallest positive float passes, so the Nyquist check tests only sign, zero and finiteness,
// not size.
TEST(DealiasChecks, PositiveSubnormalNyquistPasses) {
    EXPECT_EQ(failure_text(Grid<float>(2, 2), Grid<bool>(2, 2, true), std::numeric_limits<float>::denorm_min()),
              "(passed)");
}

// The NaN sits at (0, 1) and -inf at (1, 0). The first mask hides both and passes; the second
// makes the NaN valid and the third makes -inf valid, and each of these fails.
TEST(DealiasChecks, NonFiniteVelocityFailsOnlyAtValidGates) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::string text =
        "velocity contains a NaN or infinite value at a valid (unmasked) gate \u2014 mask it out instead of leaving "
        "it valid";
    const Grid<float> velocity = grid_of<float>({{1, nan}, {-inf, 2}});
    EXPECT_EQ(failure_text(velocity, grid_of<bool>({{true, false}, {false, true}}), 10), "(passed)");
    EXPECT_EQ(failure_text(velocity, grid_of<bool>({{true, true}, {false, true}}), 10), text);
    EXPECT_EQ(failure_text(velocity, grid_of<bool>({{true, false}, {true, true}}), 10), text);
}

// With zero rays or zero gates, skips of 100 pass although they exceed the grid, and the result
// keeps the input shape. A negative skip is still refused, so the sign check runs even on empty
// grids.
TEST(DealiasChecks, EmptyGridsSkipOnlyTheGridSizeChecks) {
    for (const auto& [rays, gates] : {std::pair<std::size_t, std::size_t>{0, 5}, {5, 0}, {0, 0}}) {
        auto result = dealias_region_based(Grid<float>(rays, gates), Grid<bool>(rays, gates), 10, true,
                                           with_skips(100, 100));
        ASSERT_TRUE(result.ok()) << rays << " x " << gates;
        EXPECT_EQ(result->rows(), rays);
        EXPECT_EQ(result->columns(), gates);
        EXPECT_EQ(failure_text(Grid<float>(rays, gates), Grid<bool>(rays, gates), 10, with_skips(-1, 0)),
                  "skip_between_rays and skip_along_ray must be non-negative, got -1 and 0");
    }
}

// The limit is 1073741823 gates: 32768 x 32768 is one gate over it and is refused, as is 1 x
// 1073741824, while 1 x 1073741823 is accepted.
TEST(DealiasChecks, GateCountBeyondThirtyTwoBitCountsIsRefused) {
    EXPECT_TRUE(check_gate_count(0, 0).ok());
    EXPECT_TRUE(check_gate_count(1, 1073741823).ok());
    EXPECT_TRUE(check_gate_count(720, 1832).ok());
    auto refused = check_gate_count(32768, 32768);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, ErrorKind::Dealiasing);
    EXPECT_EQ(refused.error().text,
              "a sweep of 32768 x 32768 gates exceeds the 1073741823 gates that region labels and edge weights can "
              "count");
    EXPECT_FALSE(check_gate_count(1, 1073741824).ok());
}

}  // namespace
}  // namespace vorlan::dealias::testing
