// What a Level II read does with sweeps known to be partial.
#pragma once

#include <cstdint>

namespace vorlan::nexrad {

enum class IncompleteSweepPolicy : std::uint8_t {
    Keep = 0,  // "keep": kept as built (the default)
    Drop = 1,  // "drop": left out of the volume, still listed in incomplete_sweeps
    Pad = 2,   // "pad": regridded onto a full circle of azimuth bins
};

}  // namespace vorlan::nexrad
