// Regridding a partial Level II sweep onto a full circle of azimuth bins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "backends/nexrad/decode/volume.hpp"
#include "records.hpp"

namespace vorlan::nexrad {

// Bins of a full circle: 720 for spacing code 1, 360 for code 2; for any other
// code round(360 / upper median of the positive steps between the sorted
// azimuths), kept only within [90, 1440]. Nothing when the sweep cannot be
// padded (fewer than two rays, no positive step, estimate out of bounds).
std::optional<std::size_t> padding_bin_count(std::uint8_t spacing_code, std::span<const float> sorted_azimuth_deg);

// The bins padding regrids `sweep` (decoded, not yet built) onto once built:
// padding_bin_count of its first 0.5- or 1-degree spacing code (file order)
// and its azimuths in ray order; nothing when it stays as built (no bin
// count, or as many rays as bins or more).
std::optional<std::size_t> padded_bins(const DecodedSweep& sweep);

// Pads `sweep` (built, rays in azimuth order) onto N = `bins`, padded_bins of
// the sweep it was built from: bin i at azimuth (i + 0.5) * 360 / N; the
// first ray to fall in a bin owns it, later ones are dropped; empty bins get
// all-NaN rows, the median elevation and times interpolated around the
// circle between the earliest and the latest ray. Range axis, metadata and
// moment attributes are kept. Allocates the new coordinate lists and grids,
// which are charged before (sweep_charge.hpp).
void pad_incomplete_sweep(SweepData& sweep, std::size_t bins);

}  // namespace vorlan::nexrad
