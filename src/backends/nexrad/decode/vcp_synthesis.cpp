// Pattern synthesis: elevations grouped by elevation number, each group's
// upper median as the cut's target angle.
#include "vcp_synthesis.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vorlan::nexrad {
namespace {

// Stored as the pattern's velocity resolution code; every other field of the message is left
// value-initialised.
constexpr std::uint8_t HALF_METRE_PER_SECOND = 2;

// IEEE 754 total order: negative NaN first, -0 before +0, positive NaN last.
std::int32_t total_order_key(float value) {
    // Makes the sign-magnitude bits monotonic: for a negative float the arithmetic shift yields
    // all ones, and the XOR with 0x7FFFFFFF flips every bit but the sign. So -0.0 (0x80000000)
    // becomes -1 and sorts just below +0.0 at 0.
    const auto bits = std::bit_cast<std::int32_t>(value);
    return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

std::uint16_t angle_code(float angle_deg) {
    if (std::isnan(angle_deg)) return 0;
    // Units of 180/32768 degree: 0.5 degrees gives round(91.02) = 91, and negative angles clamp to
    // 0.
    const float code = std::round(angle_deg * 32768.0f / 180.0f);
    if (code <= 0.0f) return 0;
    if (code >= 65535.0f) return 65535;
    return static_cast<std::uint16_t>(code);
}

}  // namespace

VcpMessage synthesise_vcp(std::span<const ChargedVector<Radial>> radials, GridBudget& budget) {
    std::vector<ChargedVector<float>> angles_by_number(256, charged_vector<float>(budget, "elevation angles"));
    for (const ChargedVector<Radial>& part : radials)
        for (const Radial& radial : part) angles_by_number[radial.elevation_number].push_back(radial.elevation);

    VcpMessage vcp{};
    vcp.velocity_resolution = HALF_METRE_PER_SECOND;
    for (auto& angles : angles_by_number) {
        if (angles.empty()) continue;
        std::stable_sort(angles.begin(), angles.end(),
                         [](float a, float b) { return total_order_key(a) < total_order_key(b); });
        ElevationCut cut{};
        // Upper median after the total-order sort: with four angles, index 4 / 2 = 2 picks the
        // larger of the middle two.
        cut.elevation_angle = angle_code(angles[angles.size() / 2]);
        vcp.cuts.push_back(cut);
    }
    vcp.number_of_elevation_cuts = static_cast<std::uint16_t>(vcp.cuts.size());
    return vcp;
}

}  // namespace vorlan::nexrad
