// The whole transform on synthetic fields whose folding is known.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "fields.hpp"
#include "transforms/dealias/mod.hpp"

namespace vorlan::dealias::testing {
namespace {

struct Folded {
    Field field;
    // How many Nyquist intervals (2 x nyquist) each gate was folded by.
    Grid<std::int32_t> folded_by;
};

// A smooth wind of up to `amplitude` x nyquist over a full circle of rays,
// folded into [-nyquist, +nyquist), a fifth of the gates masked.
Folded folded_wind(std::size_t rays, std::size_t gates, float nyquist, double amplitude, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    Folded out{{Grid<float>(rays, gates), Grid<bool>(rays, gates)}, Grid<std::int32_t>(rays, gates)};
    for (std::size_t r = 0; r < rays; ++r) {
        for (std::size_t g = 0; g < gates; ++g) {
            const double azimuth = 6.283185307179586 * static_cast<double>(r) / static_cast<double>(rays);
            const double truth = amplitude * nyquist * std::sin(azimuth + 0.4) * static_cast<double>(g + 1) /
                                 static_cast<double>(gates);
            const float measured = fold_into_nyquist(truth, nyquist);
            out.field.velocity.at_unchecked(r, g) = measured;
            out.field.valid.at_unchecked(r, g) = unit(random) >= 0.2;
            out.folded_by.at_unchecked(r, g) = static_cast<std::int32_t>(std::lround((truth - measured) / (2 * nyquist)));
        }
    }
    return out;
}

// Every valid gate's fold count minus what it was folded by, tallied.
std::map<std::int32_t, std::size_t> residual_folds(const Folded& wind, const Grid<std::int32_t>& folds) {
    std::map<std::int32_t, std::size_t> residuals;
    for (std::size_t i = 0; i < folds.size(); ++i) {
        if (wind.field.valid.data()[i]) ++residuals[folds.data()[i] - wind.folded_by.data()[i]];
    }
    return residuals;
}

TEST(DealiasRegionBased, UndoesKnownFoldingUpToOneCommonShift) {
    for (const bool wrap : {true, false}) {
        for (const double amplitude : {0.8, 2.7, 4.2}) {
            const Folded wind = folded_wind(360, 300, 9.75f, amplitude, 11);
            DealiasOptions options;
            options.centered = false;
            auto folds = dealias_region_based(wind.field.velocity, wind.field.valid, 9.75f, wrap, options);
            ASSERT_TRUE(folds.ok()) << folds.error().display();
            const auto residuals = residual_folds(wind, *folds);
            EXPECT_EQ(residuals.size(), 1u) << "wrap " << wrap << ", amplitude " << amplitude;
        }
    }
}

TEST(DealiasRegionBased, CentringLeavesMaskedGatesAtZero) {
    // Velocity rising along each ray from -0.9 to +2 x nyquist: merging
    // leaves the two thirds below the fold at -1, so centring shifts by one.
    const std::size_t rays = 20;
    const std::size_t gates = 120;
    const float nyquist = 10;
    Field field{Grid<float>(rays, gates), Grid<bool>(rays, gates, true)};
    for (std::size_t r = 0; r < rays; ++r) {
        for (std::size_t g = 0; g < gates; ++g) {
            const double truth = nyquist * (-0.9 + 2.9 * static_cast<double>(g) / static_cast<double>(gates - 1));
            field.velocity.at_unchecked(r, g) = fold_into_nyquist(truth, nyquist);
        }
    }
    field.valid.at_unchecked(3, 0) = false;
    field.valid.at_unchecked(7, 119) = false;
    // A valid gate at the very top limit belongs to no region.
    field.velocity.at_unchecked(10, 2) = nyquist;

    DealiasOptions raw;
    raw.centered = false;
    raw.skip_between_rays = raw.skip_along_ray = 0;
    DealiasOptions centred = raw;
    centred.centered = true;
    auto plain = dealias_region_based(field.velocity, field.valid, nyquist, true, raw);
    auto shifted = dealias_region_based(field.velocity, field.valid, nyquist, true, centred);
    ASSERT_TRUE(plain.ok() && shifted.ok());
    const std::int32_t shift = plain->at_unchecked(0, 60) - shifted->at_unchecked(0, 60);
    EXPECT_NE(shift, 0);
    for (std::size_t r = 0; r < rays; ++r) {
        for (std::size_t g = 0; g < gates; ++g) {
            if (!field.valid.at_unchecked(r, g)) {
                EXPECT_EQ(plain->at_unchecked(r, g), 0);
                EXPECT_EQ(shifted->at_unchecked(r, g), 0);
            } else if (r == 10 && g == 2) {
                EXPECT_EQ(plain->at_unchecked(r, g), 0);
                EXPECT_EQ(shifted->at_unchecked(r, g), -shift);
            } else {
                EXPECT_EQ(plain->at_unchecked(r, g) - shifted->at_unchecked(r, g), shift) << r << ", " << g;
            }
        }
    }
}

TEST(DealiasRegionBased, NothingToJoinGivesZeros) {
    const Folded wind = folded_wind(36, 40, 5, 3, 3);
    const Grid<bool> none(36, 40, false);
    // One region only: a field inside one interval.
    const Grid<float> calm(36, 40, 0.5f);
    const Grid<bool> all(36, 40, true);
    for (const auto* valid : {&none, &all}) {
        const Grid<float>& velocity = valid == &none ? wind.field.velocity : calm;
        auto folds = dealias_region_based(velocity, *valid, 5, true, DealiasOptions{3, 36, 40, true});
        ASSERT_TRUE(folds.ok());
        EXPECT_EQ(std::count(folds->data(), folds->data() + folds->size(), 0), 36 * 40);
    }
}

}  // namespace
}  // namespace vorlan::dealias::testing
