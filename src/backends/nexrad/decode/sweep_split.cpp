// The sweep split: at most one open sweep while the radials are walked once.
#include "sweep_split.hpp"

#include <optional>
#include <span>

namespace vorlan::nexrad {
namespace {

// Radial counts of a full circle at 0.5 and 1 degree spacing.
constexpr std::size_t RADIALS_AT_HALF_DEGREE = 720;
constexpr std::size_t RADIALS_AT_ONE_DEGREE = 360;

// Start statuses close any open sweep before their radial is counted. End statuses close it after.
// Other values leave the sweep running.
bool is_start_status(std::uint8_t status) { return status == 0 || status == 3 || status == 5; }
bool is_end_status(std::uint8_t status) { return status == 2 || status == 4; }

// A sweep while the radials are walked: its extent, not its radials.
struct OpenSweep {
    std::size_t radials;
    bool started;
    std::uint8_t elevation_number;
    std::uint8_t spacing_code;  // the first 1 or 2 met, else 0
};

// A sweep with no spacing code cannot be measured, so it counts as whole. Example: 719 radials at
// code 1 are not whole, but 360 at code 2 are.
bool is_whole(const OpenSweep& sweep) {
    if (sweep.spacing_code == 1) return sweep.radials >= RADIALS_AT_HALF_DEGREE;
    if (sweep.spacing_code == 2) return sweep.radials >= RADIALS_AT_ONE_DEGREE;
    return true;
}

}  // namespace

// Where each sweep ends comes first, so that the radials are then moved
// once, into sweeps sized exactly.
ChargedVector<PlannedSweep> plan_sweeps(std::span<const ChargedVector<Radial>> parts, GridBudget& budget) {
    auto sweeps = charged_vector<PlannedSweep>(budget, "sweep plan");
    std::optional<OpenSweep> open;
    // A sweep is complete only when radial data closes it, it opened with a start status and it is
    // whole. A sweep still open when the pass ends is closed with false, so it is never complete.
    auto close = [&](bool closed_by_data) {
        const bool complete = closed_by_data && open->started && is_whole(*open);
        sweeps.push_back({open->radials, complete, open->elevation_number});
        open.reset();
    };
    auto append = [&](const Radial& radial) {
        ++open->radials;
        if (open->spacing_code == 0 && (radial.azimuth_spacing == 1 || radial.azimuth_spacing == 2))
            open->spacing_code = radial.azimuth_spacing;
    };
    for (const ChargedVector<Radial>& part : parts) {
        for (const Radial& radial : part) {
            // A new elevation number or a start status closes the open sweep before this radial,
            // which then opens the next one.
            if (open && (radial.elevation_number != open->elevation_number || is_start_status(radial.radial_status))) {
                close(true);
            }
            if (!open) {
                open = OpenSweep{0, is_start_status(radial.radial_status), radial.elevation_number, 0};
                append(radial);
                continue;
            }
            append(radial);
            // The radial is counted before the close, so the next radial opens a fresh sweep.
            if (is_end_status(radial.radial_status)) close(true);
        }
    }
    if (open) close(false);
    return sweeps;
}

// Radials are moved in plan order across the lists, and each list is released once it has been
// drained.
std::vector<DecodedSweep> split_sweeps(std::span<ChargedVector<Radial>> parts, std::span<const PlannedSweep> plan) {
    const auto release = [](ChargedVector<Radial>& list) { ChargedVector<Radial>(list.get_allocator()).swap(list); };
    std::vector<DecodedSweep> sweeps;
    sweeps.reserve(plan.size());
    std::size_t part = 0, next = 0;
    for (const PlannedSweep& planned : plan) {
        std::vector<Radial> radials;
        radials.reserve(planned.radials);
        while (radials.size() < planned.radials) {
            // This loop also skips empty lists. Swapping with an empty vector on the same
            // allocator frees a list's storage at once instead of leaving its capacity behind.
            while (next == parts[part].size()) {
                release(parts[part]);
                ++part;
                next = 0;
            }
            radials.push_back(std::move(parts[part][next++]));
        }
        sweeps.push_back({std::move(radials), planned.complete, planned.elevation_number});
    }
    // Lists left after the last planned sweep, including a drained current one, are released too.
    for (; part < parts.size(); ++part) release(parts[part]);
    return sweeps;
}

}  // namespace vorlan::nexrad
