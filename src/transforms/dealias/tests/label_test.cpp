// Interval limits and region labelling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "fields.hpp"
#include "transforms/dealias/label.hpp"
#include "transforms/dealias/saturate.hpp"

namespace vorlan::dealias::testing {
namespace {

const char* const CAP_ADVICE =
    "exceeding the 10000 cap \u2014 check nyquist and interval_splits are physically sane for this velocity data";

// Runs interval_limits and records a non-fatal failure showing the error's display text if it
// fails. It then returns an empty vector, so the caller's ASSERT on the size stops the test
// instead of reading a missing value.
std::vector<double> limits_of(float nyquist, std::uint64_t splits, const ValidRange& range) {
    auto limits = interval_limits(nyquist, splits, range);
    EXPECT_TRUE(limits.ok()) << limits.error().display();
    return limits.ok() ? limits.value() : std::vector<double>{};
}

// With nyquist 10 and 3 splits each interval is 20/3 wide. The valid range -9 to 9.5 stays inside
// [-10, 10], so only the four limits -10, -10/3, 10/3 and 10 come back.
TEST(IntervalLimits, InsideNyquistGivesTheSplitsAlone) {
    const std::vector<double> limits = limits_of(10, 3, {true, -9, 9.5f});
    ASSERT_EQ(limits.size(), 4u);
    EXPECT_EQ(limits[0], -10);
    EXPECT_DOUBLE_EQ(limits[1], -10.0 / 3);
    EXPECT_DOUBLE_EQ(limits[2], 10.0 / 3);
    EXPECT_EQ(limits[3], 10);
}

TEST(IntervalLimits, ExtensionsFollowTheValidRange) {
    // Velocities -5 to 15: one interval more at the low end, none at the top.
    const std::vector<double> wide = limits_of(10, 3, {true, -5, 15});
    ASSERT_EQ(wide.size(), 5u);
    // The added low limit lies one interval width (20/3) below -nyquist.
    EXPECT_DOUBLE_EQ(wide[0], -10 - 20.0 / 3);
    EXPECT_EQ(wide[4], 10);
    // Velocities 5 to 15: the top is pulled down to -10 / 3.
    const std::vector<double> pulled = limits_of(10, 3, {true, 5, 15});
    // Three limits remain: the extended low limit, -10 and -10/3. Nothing above -10/3 is kept.
    ASSERT_EQ(pulled.size(), 3u);
    EXPECT_DOUBLE_EQ(pulled[0], -10 - 20.0 / 3);
    EXPECT_DOUBLE_EQ(pulled[1], -10);
    EXPECT_DOUBLE_EQ(pulled[2], -10.0 / 3);
}

// Limits number splits + 1, so 9999 splits gives exactly the 10000 allowed. 10000 splits would
// need 10001 and is refused with a Dealiasing error.
TEST(IntervalLimits, TheCapAllowsTenThousandLimits) {
    const ValidRange none;
    auto allowed = interval_limits(10, 9999, none);
    ASSERT_TRUE(allowed.ok());
    EXPECT_EQ(allowed->size(), 10000u);
    auto refused = interval_limits(10, 10000, none);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, ErrorKind::Dealiasing);
    // A default ValidRange is printed as "[no valid gates]" in the message.
    EXPECT_EQ(refused.error().text, std::string("requested 10001 Nyquist interval limits (interval_splits=10000, "
                                                "velocity range [no valid gates]), ") +
                                        CAP_ADVICE);
}

// With nyquist 0.001 and 3 splits an interval is about 0.00067 wide, so covering -50 to 50 needs
// far more than 10000 limits. Only the leading digits of the count are checked, via rfind at
// position 0, which tests the prefix.
TEST(IntervalLimits, CapTextShowsTheWidenedVelocityRange) {
    auto refused = interval_limits(0.001f, 3, {true, -50, 50});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text.rfind("requested 1500", 0), 0u) << refused.error().text;
    EXPECT_NE(refused.error().text.find(
                  std::string(" Nyquist interval limits (interval_splits=3, velocity range [-50, 50]), ") + CAP_ADVICE),
              std::string::npos)
        << refused.error().text;
    // The message shows splits + 1 as 2^64 in full, not a count wrapped round in 64 bits. The
    // float 12.3 is printed at double precision.
    auto huge_splits = interval_limits(20, 18446744073709551615ull, {true, 12.3f, 12.3f});
    ASSERT_FALSE(huge_splits.ok());
    EXPECT_EQ(huge_splits.error().text,
              std::string("requested 18446744073709551616 Nyquist interval limits (interval_splits=18446744073709551615, "
                          "velocity range [12.300000190734863, 12.300000190734863]), ") +
                  CAP_ADVICE);
}

TEST(IntervalLimits, ExtensionsPastTheInt64RangeSaturateIntoTheCap) {
    // 6.6e19 and 1e20 give interval counts between 2^63 and 2^64, where a
    // plain cast is undefined; all four must meet the cap.
    for (float vmax : {1e19f, 6.6e19f, 1e20f, 2e20f}) {
        // The refusal must carry the cap text, proving the huge count was saturated into the cap
        // check rather than cast.
        auto refused = interval_limits(10, 3, {true, 0, vmax});
        ASSERT_FALSE(refused.ok()) << vmax;
        EXPECT_NE(refused.error().text.find(CAP_ADVICE), std::string::npos) << vmax;
    }
}

TEST(Saturate, BoundsAreTheTypesOwn) {
    constexpr double two63 = 9223372036854775808.0;
    constexpr double two31 = 2147483648.0;
    EXPECT_EQ(saturate_int64(two63), INT64_MAX);
    // The largest double below 2^63 is 2^63 - 1024, which fits in int64 and converts unchanged.
    // Only values from 2^63 upward clamp to INT64_MAX.
    EXPECT_EQ(saturate_int64(std::nextafter(two63, 0.0)), 9223372036854774784);
    EXPECT_EQ(saturate_int64(1.5 * two63), INT64_MAX);
    EXPECT_EQ(saturate_int64(-two63), INT64_MIN);
    EXPECT_EQ(saturate_int64(-1.5 * two63), INT64_MIN);
    // NaN has no integer value and maps to 0.
    EXPECT_EQ(saturate_int64(std::nan("")), 0);
    EXPECT_EQ(saturate_int32(two31), INT32_MAX);
    // 2^31 - 0.5 truncates toward zero to 2^31 - 1, which is INT32_MAX itself, not a clamp.
    EXPECT_EQ(saturate_int32(two31 - 0.5), INT32_MAX);
    EXPECT_EQ(saturate_int32(1.5 * two31), INT32_MAX);
    EXPECT_EQ(saturate_int32(-two31 - 1), INT32_MIN);
    // -7.9 gives -7, so in-range values truncate toward zero rather than floor.
    EXPECT_EQ(saturate_int32(-7.9), -7);
}

// Labels start at 1, and 0 marks a gate with no region. All regions of a lower interval come
// before any region of a higher one. Within an interval, regions are numbered by the raster
// position of their first gate. Only up/down/left/right contact joins gates, and the first and
// last ray are not joined. For example, in the first case the two 0 gates fall in [-1, 1) and get
// 1 and 2. The two 2 gates fall in [1, 3) and get 3 and 4.
TEST(LabelRegions, RegionsAreNumberedByIntervalThenRasterOrder) {
    // nyquist 3, 3 splits: intervals [-3, -1), [-1, 1), [1, 3); 3 itself is in none.
    const std::vector<double> limits = {-3, -1, 1, 3};
    struct Case {
        const char* what;
        Grid<float> velocity;
        Grid<bool> valid;
        Grid<std::int32_t> labels;
        std::int64_t count;
    } cases[] = {
        {"diagonal contact makes two regions", grid_of<float>({{0, 2}, {2, 0}}), Grid<bool>(2, 2, true),
         grid_of<std::int32_t>({{1, 3}, {4, 2}}), 4},
        {"first and last ray do not join", grid_of<float>({{0}, {2}, {0}}), Grid<bool>(3, 1, true),
         grid_of<std::int32_t>({{1}, {3}, {2}}), 3},
        {"two blobs below, one above", grid_of<float>({{0, 2, 0.5f}, {2, 2, 2}}), Grid<bool>(2, 3, true),
         grid_of<std::int32_t>({{1, 3, 2}, {3, 3, 3}}), 3},
        {"a U joins its arms", grid_of<float>({{0, 2, 0}, {0, 2, 0}, {0, 0, 0}}), Grid<bool>(3, 3, true),
         grid_of<std::int32_t>({{1, 2, 1}, {1, 2, 1}, {1, 1, 1}}), 2},
        {"masked and top-limit gates have no region", grid_of<float>({{0, 3, 0}, {0, 0, -4}}),
         grid_of<bool>({{true, true, true}, {false, true, true}}), grid_of<std::int32_t>({{1, 0, 2}, {0, 3, 0}}), 3},
    };
    for (const auto& c : cases) {
        // The label grid passed in has the velocity grid's shape.
        const Labels labels = label_regions(c.velocity, valid_gates(c.valid), limits,
                                            Grid<std::int32_t>(c.velocity.rows(), c.velocity.columns()));
        EXPECT_EQ(labels.count, c.count) << c.what;
        // Compares the flat contents element by element; this relies on the expected grid having
        // the same shape.
        EXPECT_TRUE(std::equal(labels.grid.data(), labels.grid.data() + labels.grid.size(), c.labels.data()))
            << c.what;
        // Gates without a region are not counted.
        std::vector<std::int64_t> sizes(static_cast<std::size_t>(c.count) + 1, 0);
        // Expected sizes are tallied from the expected label grid, indexed by label.
        for (std::size_t i = 0; i < c.labels.size(); ++i) sizes[static_cast<std::size_t>(c.labels.data()[i])] += 1;
        sizes[0] = 0;
        EXPECT_EQ(labels.sizes, sizes) << c.what;
    }
}

}  // namespace
}  // namespace vorlan::dealias::testing
