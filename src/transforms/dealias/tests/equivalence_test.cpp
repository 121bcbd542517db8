// The fast transform against the word-for-word one on many random fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "fields.hpp"
#include "literal_dealias.hpp"
#include "transforms/dealias/mod.hpp"

namespace vorlan::dealias::testing {
namespace {

// Runs the fast transform and literal_dealias on the same input and options, then reports the flat
// index of the first gate where their fold grids differ.
void expect_same_folds(const Field& field, float nyquist, bool wrap, const DealiasOptions& options,
                       const std::string& what) {
    auto fast = dealias_region_based(field.velocity, field.valid, nyquist, wrap, options);
    ASSERT_TRUE(fast.ok()) << what << ": " << fast.error().display();
    const Grid<std::int32_t> slow = literal_dealias(field.velocity, field.valid, nyquist, wrap, options);
    ASSERT_EQ(fast->size(), slow.size()) << what;
    // The three-iterator mismatch reads as far into slow as fast is long, which the size assertion
    // above guarantees.
    const auto first_difference = std::mismatch(fast->data(), fast->data() + fast->size(), slow.data()).first;
    EXPECT_EQ(first_difference, fast->data() + fast->size())
        << what << ": first differing gate " << (first_difference - fast->data());
}

// The fixed seed keeps the trials repeatable. The parameters cycle with the trial number: the
// Nyquist velocity is 8.5 on every third trial, amplitude 0.5 to 4.5 and the split count follow
// trial % 5, quantised fields come on trial % 4 == 1, centring on even trials, and wrap on trials
// 0, 1, 4, 5 and so on.
TEST(DealiasEquivalence, RandomFieldsGiveTheLiteralFolds) {
    std::mt19937 random(20260601);
    std::uniform_int_distribution<std::size_t> rays_of(1, 40);
    std::uniform_int_distribution<std::size_t> gates_of(1, 50);
    const std::uint64_t splits[] = {1, 2, 3, 7, 20};
    for (int trial = 0; trial < 1500; ++trial) {
        const std::size_t rays = rays_of(random);
        const std::size_t gates = gates_of(random);
        const float nyquist = trial % 3 == 0 ? 8.5f : 26.75f;
        const Field field = random_field(random, rays, gates, nyquist, 0.5 + trial % 5, trial % 4 == 1);
        DealiasOptions options;
        options.interval_splits = splits[trial % 5];
        // 0 allows direct contact only; the grid's own size lets a probe go all the way.
        const std::int32_t skip_choices[] = {0, 1, 3, 1000};
        // Skips are capped at the grid size, because larger ones fail the entry checks; 1000
        // therefore lets a probe cross the whole grid.
        options.skip_between_rays = std::min(skip_choices[random() % 4], static_cast<std::int32_t>(rays));
        options.skip_along_ray = std::min(skip_choices[random() % 4], static_cast<std::int32_t>(gates));
        options.centered = trial % 2 == 0;
        const bool wrap = (trial / 2) % 2 == 0;
        expect_same_folds(field, nyquist, wrap, options,
                          "trial " + std::to_string(trial) + " (" + std::to_string(rays) + " x " +
                              std::to_string(gates) + ")");
        // Stops after the first failing trial so one fault does not flood the output.
        if (HasFailure()) return;
    }
}

// Uses 120 x 160 fields with amplitude 3. Every third trial uses skips of 100, which fit within
// both sizes, and the others use 2 and 5. The first three trials wrap, and odd trials are
// quantised.
TEST(DealiasEquivalence, LargerNoisyFieldsGiveTheLiteralFolds) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 6; ++trial) {
        const Field field = random_field(random, 120, 160, 12.0f, 3.0, trial % 2 == 1);
        DealiasOptions options;
        options.skip_between_rays = trial % 3 == 0 ? 100 : 2;
        options.skip_along_ray = trial % 3 == 0 ? 100 : 5;
        expect_same_folds(field, 12.0f, trial < 3, options, "trial " + std::to_string(trial));
    }
}

}  // namespace
}  // namespace vorlan::dealias::testing
