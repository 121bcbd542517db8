// Splits a volume's radials into sweeps by elevation number and radial
// status, and decides which sweeps are provably whole.
#pragma once

#include <span>
#include <vector>

#include "volume.hpp"

namespace vorlan::nexrad {

// The sweeps of the radials in file order: the radials of every list, one
// list after the other (a volume's records), each moved once, never
// re-sorted; the lists are left empty.
// A radial opens a sweep on a new elevation number or a start status (0, 3,
// 5); an appended radial with an end status (2, 4) closes it. A closed sweep
// is complete when it was opened by a start status and, by its first spacing
// code, holds 720 (0.5 degree) or 360 (1 degree) radials; a sweep still open
// at the end is incomplete.
std::vector<DecodedSweep> split_sweeps(std::span<std::vector<Radial>> radials);

// The number of sweeps split_sweeps makes of `radials`, without moving them.
std::size_t sweep_count(std::span<const std::vector<Radial>> radials);

}  // namespace vorlan::nexrad
