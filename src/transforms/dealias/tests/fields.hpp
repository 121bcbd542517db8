// Small velocity fields and masks for the dealiasing tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "util/grid.hpp"

namespace vorlan::dealias::testing {

template <class T>
Grid<T> grid_of(std::initializer_list<std::initializer_list<T>> rows) {
    Grid<T> grid(rows.size(), rows.size() == 0 ? 0 : rows.begin()->size());
    std::size_t r = 0;
    for (const auto& row : rows) {
        std::size_t g = 0;
        for (const T& value : row) grid.at_unchecked(r, g++) = value;
        ++r;
    }
    return grid;
}

// Folds a true velocity into [-nyquist, +nyquist) as a radar measures it.
inline float fold_into_nyquist(double truth, double nyquist) {
    const double span = 2 * nyquist;
    return static_cast<float>(truth - span * std::floor((truth + nyquist) / span));
}

struct Field {
    Grid<float> velocity;
    Grid<bool> valid;
};

// A smooth wind field (true velocities up to `amplitude` x nyquist), folded,
// with noise, speckled and blotched masks and a few wild valid gates. With
// `quantised` the velocities sit on a coarse grid, so weights, sums and gate
// counts tie often.
inline Field random_field(std::mt19937& random, std::size_t rays, std::size_t gates, float nyquist,
                          double amplitude, bool quantised) {
    std::uniform_real_distribution<double> unit(0, 1);
    const double phase = unit(random) * 6.3;
    const double waves = 1 + unit(random) * 3;
    const double noise = unit(random) * 0.3 * nyquist;
    const double speckle = unit(random) * 0.3;
    const double wild = unit(random) * 0.02;
    const double blob_r = unit(random) * static_cast<double>(rays);
    const double blob_g = unit(random) * static_cast<double>(gates);
    const double blob_size = unit(random) * 0.3 * static_cast<double>(rays + gates);
    Field field{Grid<float>(rays, gates), Grid<bool>(rays, gates)};
    for (std::size_t r = 0; r < rays; ++r) {
        for (std::size_t g = 0; g < gates; ++g) {
            const double azimuth = 6.283185307179586 * static_cast<double>(r) / static_cast<double>(rays);
            const double range = static_cast<double>(g) / static_cast<double>(gates);
            double truth = amplitude * nyquist * std::sin(waves * azimuth + phase) * (0.2 + range);
            truth += noise * (unit(random) - 0.5);
            float measured = fold_into_nyquist(truth, nyquist);
            if (unit(random) < wild) measured = static_cast<float>((unit(random) - 0.5) * 8 * nyquist);
            if (quantised) measured = std::round(measured / (nyquist / 4)) * (nyquist / 4);
            const double dr = static_cast<double>(r) - blob_r;
            const double dg = static_cast<double>(g) - blob_g;
            const bool in_blob = dr * dr + dg * dg < blob_size * blob_size;
            field.velocity.at_unchecked(r, g) = measured;
            field.valid.at_unchecked(r, g) = !in_blob && unit(random) >= speckle;
        }
    }
    return field;
}

}  // namespace vorlan::dealias::testing
