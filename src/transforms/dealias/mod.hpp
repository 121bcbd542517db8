// Region-based Doppler velocity dealiasing of one sweep: the entry, its
// option and data checks, and the tuning options.
#pragma once

#include <cstdint>

#include "../../errors.hpp"
#include "../../util/grid.hpp"

namespace vorlan::dealias {

struct DealiasOptions {
    // Equal intervals the Nyquist interval [-nyquist, +nyquist] is cut into.
    std::uint64_t interval_splits = 3;
    // Most unlabelled gates a neighbour search may step over, per axis.
    std::int32_t skip_between_rays = 100;
    std::int32_t skip_along_ray = 100;
    // Shift the folds so that their gate-weighted mean rounds to zero.
    bool centered = true;

    static DealiasOptions defaults() { return {}; }
};

// Fold count of every gate of a rays x gates velocity field: the corrected
// velocity is velocity + fold x 2 x nyquist_mps; a gate whose mask is false
// reads 0. Runs on the calling thread, touches nothing but its arguments.
// Fails only with a Dealiasing error (a check or the interval-limit cap);
// throws std::bad_alloc when memory runs out.
Result<Grid<std::int32_t>> dealias_region_based(const Grid<float>& velocity, const Grid<bool>& valid,
                                                 float nyquist_mps, bool rays_wrap_around,
                                                 const DealiasOptions& options);

// Refuses a grid whose gates would overflow the 32-bit region labels and
// edge weights (each gate adds at most two samples to the kept edges).
Result<void> check_gate_count(std::uint64_t rays, std::uint64_t gates);

}  // namespace vorlan::dealias
