// The sweep split: at most one open sweep while the radials are walked once.
#include "sweep_split.hpp"

#include <optional>

namespace vorlan::nexrad {
namespace {

constexpr std::size_t RADIALS_AT_HALF_DEGREE = 720;
constexpr std::size_t RADIALS_AT_ONE_DEGREE = 360;

bool is_start_status(std::uint8_t status) { return status == 0 || status == 3 || status == 5; }
bool is_end_status(std::uint8_t status) { return status == 2 || status == 4; }

bool is_whole(const std::vector<Radial>& radials) {
    for (const Radial& radial : radials) {
        if (radial.azimuth_spacing == 1) return radials.size() >= RADIALS_AT_HALF_DEGREE;
        if (radial.azimuth_spacing == 2) return radials.size() >= RADIALS_AT_ONE_DEGREE;
    }
    return true;
}

struct OpenSweep {
    std::vector<Radial> radials;
    bool started;
    std::uint8_t elevation_number;
};

}  // namespace

std::vector<DecodedSweep> split_sweeps(std::vector<Radial> radials) {
    std::vector<DecodedSweep> sweeps;
    std::optional<OpenSweep> open;
    auto close = [&](bool closed_by_data) {
        const bool complete = closed_by_data && open->started && is_whole(open->radials);
        sweeps.push_back({std::move(open->radials), complete, open->elevation_number});
        open.reset();
    };
    for (Radial& radial : radials) {
        if (open && (radial.elevation_number != open->elevation_number || is_start_status(radial.radial_status))) {
            close(true);
        }
        if (!open) {
            open = OpenSweep{{}, is_start_status(radial.radial_status), radial.elevation_number};
            open->radials.push_back(std::move(radial));
            continue;
        }
        const bool ends = is_end_status(radial.radial_status);
        open->radials.push_back(std::move(radial));
        if (ends) close(true);
    }
    if (open) close(false);
    return sweeps;
}

}  // namespace vorlan::nexrad
