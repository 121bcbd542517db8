// The raw sweeps of an IRIS RAW file: per sweep, its INGEST_DATA_HEADERs
// (one per recorded data type) and the run-length coded rays of every data
// type, converted to physical values ray by ray.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <unordered_map>
#include <vector>

#include "errors.hpp"
#include "util/datetime.hpp"

namespace vorlan::sigmet {

// The converted bins of one data type's ray: `head` as decoded, then `tail`
// for every later bin (bins no literal run reached hold raw 0, no data; an
// empty ray is all NaN). Memory follows the words the file holds, not the header's
// bin count.
struct RayValues {
    std::vector<float> head;
    float tail = std::numeric_limits<float>::quiet_NaN();

    float at(std::size_t bin) const noexcept { return bin < head.size() ? head[bin] : tail; }
};

// One ray slot of a sweep.
struct RawRay {
    // The bins of each known data type this ray delivered, bin_count each.
    std::unordered_map<std::uint8_t, RayValues> values;
    // Both at the centre of the ray's start and end angles.
    float azimuth_deg = std::numeric_limits<float>::quiet_NaN();    // [0, 360)
    float elevation_deg = std::numeric_limits<float>::quiet_NaN();  // (-180, 180]
    float time_offset_s = 0.0f;  // since the sweep start
};

struct RawSweep {
    std::vector<RawRay> rays;  // file order
    UtcDateTime start_time;    // of the first data header
    std::uint32_t index = 0;   // 0-based position in the file
    float fixed_angle_deg = 0.0f;
};

// What the walk needs from the task configuration.
struct SweepWalkSetup {
    std::uint64_t raw_data_start;  // offset of the first raw data record
    std::uint16_t sweep_count;
    std::uint16_t bin_count;
    float nyquist_velocity_mps;
    float wavelength_cm;
    std::span<const std::uint8_t> data_types;  // in data-header order
};

// Walks the raw data records of `file` sweep by sweep. A sweep has one slot
// per ray written (per 360 degrees where the count written is 0 or larger);
// its rays end at a record of another sweep (a ray cut there is dropped) or
// at the end of the file or its zero padding, leaving the remaining slots
// empty. The next sweep starts at the first record boundary after the
// sweep's last ray and the empty positions that follow it, past any records
// that carry the sweep's own number. The walk ends without error at the end
// of the file or at a first record whose sweep number is neither 0 nor the
// expected one. Fails with MalformedRecord when a ray is cut short (other
// than by zero padding) or overruns its buffer, or for an invalid
// data-header time. Holds one ray buffer of bin_count + 6 words; each ray
// keeps only the bins its literal runs reached.
Result<std::vector<RawSweep>> read_raw_sweeps(std::span<const std::byte> file, const SweepWalkSetup& setup);

}  // namespace vorlan::sigmet
