// Which of the seven moments a sweep carries, with the gate geometry of the
// first radial that carries each.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "backends/nexrad/decode/moment_kind.hpp"
#include "backends/nexrad/decode/radial.hpp"

namespace vorlan::nexrad {

struct PresentMoment {
    MomentKind kind;
    double first_gate_km;     // widened from the radial's float32
    double gate_interval_km;  // widened likewise
    std::uint16_t gate_count;
};

// One entry per kind carried by at least one radial, in kind order, taken
// from the first radial (file order) that carries it.
std::vector<PresentMoment> present_moments(std::span<const Radial> radials);

}  // namespace vorlan::nexrad
