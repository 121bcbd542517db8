// Whether a parallel step is worth handing to the workers.
#pragma once

#include <cstddef>

namespace vorlan::pool {

// Where a parallel step runs: on the workers and the calling thread, which
// takes items too until none is left, or all of it on the calling thread
// when its items are too small to pay for the hand-off (about 0.07 ms: an
// 18 KB SIGMET volume is built in 0.012 ms on one thread, 0.083 ms on the
// pool). Steps nested in an item the calling thread runs stay on it.
enum class Spread { Workers, CallingThread };

// Grids of fewer bytes than this, all items of a step together, are built
// faster on the calling thread than handed to the workers. The fuzzing build
// defines VORLAN_SPREAD_EVERY_STEP, so that its small inputs take the
// workers' paths (failures met out of order, stop after a failure) too.
#ifdef VORLAN_SPREAD_EVERY_STEP
inline constexpr std::size_t MIN_SPREAD_GRID_BYTES = 0;
#else
inline constexpr std::size_t MIN_SPREAD_GRID_BYTES = std::size_t{512} << 10;
#endif

inline Spread spread_for_grid_bytes(std::size_t bytes) noexcept {
    return bytes < MIN_SPREAD_GRID_BYTES ? Spread::CallingThread : Spread::Workers;
}

}  // namespace vorlan::pool
