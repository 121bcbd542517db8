// Splits a volume's radials into sweeps by elevation number and radial
// status, and decides which sweeps are provably whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "../../../util/charged_allocator.hpp"
#include "volume.hpp"

namespace vorlan::nexrad {

// One sweep of the split, before any radial is moved.
struct PlannedSweep {
    std::size_t radials;
    bool complete;
    std::uint8_t elevation_number;
};

// The sweeps of the radials in file order: the radials of every list, one
// list after the other (a volume's records), from their fields alone; the
// plan is charged to `budget` as it grows.
// A radial opens a sweep on a new elevation number or a start status (0, 3,
// 5); an appended radial with an end status (2, 4) closes it. A closed sweep
// is complete when it was opened by a start status and, by its first spacing
// code, holds 720 (0.5 degree) or 360 (1 degree) radials; a sweep still open
// at the end is incomplete.
ChargedVector<PlannedSweep> plan_sweeps(std::span<const ChargedVector<Radial>> radials, GridBudget& budget);

// The sweeps of `plan` (plan_sweeps of `radials`), each sized exactly: every
// radial moved once, never re-sorted; the lists are left empty.
std::vector<DecodedSweep> split_sweeps(std::span<ChargedVector<Radial>> radials, std::span<const PlannedSweep> plan);

}  // namespace vorlan::nexrad
