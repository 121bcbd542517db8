// The raw sweeps of an IRIS RAW file as walked from its records: per sweep,
// the slot count of its first INGEST_DATA_HEADER, the geometry of the slots
// its rays filled and, per known data type, where each of its rays' literal
// runs lie in the file. No bin is converted here: a grid's build converts
// its rows from the runs (ray_bins.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "errors.hpp"
#include "util/charged_allocator.hpp"
#include "util/datetime.hpp"
#include "util/grid_budget.hpp"

namespace vorlan::sigmet {

// Every ray opens with these words (angles, bins, time) before its bins.
inline constexpr std::size_t RAY_HEADER_WORDS = 6;

// What one data type delivered at a ray slot.
enum class RayContent : std::uint8_t { Absent, Empty, Coded };

// The words of one literal run of a ray that lie in one record and inside
// the ray's bins: `words` little-endian words at file offset `offset`, data
// words first_word onwards (counted after the ray header).
struct LiteralRun {
    std::uint64_t offset = 0;
    std::uint32_t first_word = 0;
    std::uint32_t words = 0;
};

// Where one data type's ray of a slot lies in the file: its literal runs in
// bin order, expanded and converted only when its grid is built. Its other
// bins are raw 0.
struct CodedRay {
    std::size_t first_run = 0;  // into its sweep's literal runs
    std::uint32_t run_count = 0;
    std::int16_t bits_per_bin = 0;  // of its data header
    RayContent content = RayContent::Absent;
};

inline constexpr CodedRay ABSENT_RAY{};

// The rays of one known data type, from the first slot up to the last one
// it delivered a coded ray at (or an empty one in its place); the slots
// after them are Absent. An empty ray fills no cell, as an absent one does:
// past the last coded ray only `delivered` tells of it.
struct DataTypeRays {
    std::uint8_t code = 0;
    ChargedVector<CodedRay> rays;
    bool delivered = false;  // a ray at some slot, an empty one too

    DataTypeRays(std::uint8_t type_code, GridBudget& budget)
        : code(type_code), rays(charged_vector<CodedRay>(budget, "coded rays")) {}

    const CodedRay& ray_at(std::size_t slot) const noexcept { return slot < rays.size() ? rays[slot] : ABSENT_RAY; }
};

// One ray slot of a sweep.
struct RawRay {
    // Both at the centre of the ray's start and end angles.
    float azimuth_deg = std::numeric_limits<float>::quiet_NaN();    // [0, 360)
    float elevation_deg = std::numeric_limits<float>::quiet_NaN();  // (-180, 180]
    float time_offset_s = 0.0f;  // since the sweep start
};

// An empty slot: no angle, no time since the sweep start.
inline constexpr RawRay EMPTY_SLOT{};

// What the file holds, not what its headers declare: slots are filled in
// file order, so only the filled ones up to the last with a ray are kept;
// the slots after them up to slot_count are empty. Its lists are charged to
// the budget of the read that walked it, which must outlive it.
struct RawSweep {
    std::size_t slot_count = 0;
    ChargedVector<RawRay> rays;  // of the filled slots up to the last ray, file order
    // Each known data type of the data headers once, in header order; of two
    // headers of one type the later delivery replaces the earlier.
    ChargedVector<DataTypeRays> data_types;
    // Of every coded ray.
    ChargedVector<LiteralRun> literal_runs;
    UtcDateTime start_time;    // of the first data header
    std::uint32_t index = 0;   // 0-based position in the file
    float fixed_angle_deg = 0.0f;

    explicit RawSweep(GridBudget& budget)
        : rays(charged_vector<RawRay>(budget, "ray slots")),
          data_types(charged_vector<DataTypeRays>(budget, "data types")),
          literal_runs(charged_vector<LiteralRun>(budget, "literal runs")) {}

    // The rays of `code`, or nullptr when no header of the sweep has it.
    const DataTypeRays* rays_of(std::uint8_t code) const noexcept;
    // Slot `slot` (below slot_count), an empty one past the filled slots.
    const RawRay& ray_at(std::size_t slot) const noexcept { return slot < rays.size() ? rays[slot] : EMPTY_SLOT; }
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
// its rays end at a record of another sweep (a ray cut there is dropped), at
// the end of the file or its zero padding, or where no data header reads a
// word (all of 0 to 7 bits per bin), leaving the remaining slots empty. The
// next sweep starts at the first record boundary after the sweep's last ray
// and the empty positions that follow it, past any records that carry the
// sweep's own number. The walk ends without error at the end of the file or
// at a first record whose sweep number is neither 0 nor the expected one.
// Fails with MalformedRecord when a ray is cut short (other than by zero
// padding) or overruns its buffer, or for an invalid data-header time, and
// with DataConversion where `budget` refuses a list the walk keeps (the
// same refusal on any number of workers). Reads only the run-length codes
// and the ray header words. Every list, the parallel walk's own too, is
// charged to `budget` as it grows.
Result<ChargedVector<RawSweep>> read_raw_sweeps(std::span<const std::byte> file, const SweepWalkSetup& setup,
                                                GridBudget& budget);

}  // namespace vorlan::sigmet
