// The per-sweep moment inventory.
#include "backends/nexrad/present_moments.hpp"

namespace vorlan::nexrad {

// The outer loop over kinds sets the order of the result, and the inner loop stops at the first
// radial carrying each kind; kinds no radial carries are left out, and no radials give an empty
// list.
std::vector<PresentMoment> present_moments(std::span<const Radial> radials) {
    std::vector<PresentMoment> present;
    for (MomentKind kind : ALL_MOMENT_KINDS) {
        for (const Radial& radial : radials) {
            const auto& moment = radial.moments[index_of(kind)];
            if (!moment) continue;
            present.push_back({kind, static_cast<double>(moment->first_gate_km),
                               static_cast<double>(moment->gate_interval_km), moment->gate_count});
            break;
        }
    }
    return present;
}

}  // namespace vorlan::nexrad
