// The coverage pattern of a volume that carries no MSG_5, made from its radials.
#pragma once

#include <span>

#include "../../../util/charged_allocator.hpp"
#include "messages/msg5.hpp"
#include "radial.hpp"

namespace vorlan::nexrad {

// One cut per elevation number, ascending, at the upper median of its
// radials' elevations (the radials of every list, in list order) (IEEE total order) as a 180/32768-degree code clamped to
// 0..65535 (NaN gives 0); velocity resolution code 2, every other field 0.
// The elevations gathered are charged to `budget`.
VcpMessage synthesise_vcp(std::span<const ChargedVector<Radial>> radials, GridBudget& budget);

}  // namespace vorlan::nexrad
