// Angle and time conversions.
#include "backends/nexrad/conversions.hpp"

#include <cmath>

namespace vorlan::nexrad {

double cut_elevation_deg(std::uint16_t elevation_angle_code) noexcept {
    // 13 significant bits times 45 / 8192: the product is exact in any float
    // format, so this equals the float32 sum of the bit weights.
    const unsigned code = elevation_angle_code & 0xFFF8u;
    return static_cast<double>(code) * 180.0 / 32768.0;
}

double radial_time_seconds(const Radial& radial) noexcept {
    return radial.collection_time ? epoch_seconds(*radial.collection_time) : NAN;
}

}  // namespace vorlan::nexrad
