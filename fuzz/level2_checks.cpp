/*
 * Compares the Level II volume read under the keep policy with the same input read under drop or
 * pad. For drop, it rebuilds the metadata it expects from keep's complete sweeps and compares
 * sweep by sweep. For pad, sweeps whose ray count is unchanged must be identical, and regridded
 * ones go to check_padded, which checks the rays bin by bin using bin_of and all_nan_row. Every
 * mismatch goes to fail, which aborts the run.
 */
#include "level2_checks.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "compare.hpp"
#include "invariants.hpp"

namespace vorlan::fuzz {
namespace {

// The bin of a full circle of `bins` that azimuth `deg` falls in.
std::size_t bin_of(float deg, std::size_t bins) {
    // Bins are cut in float32. E.g. 720 bins give a width of 0.5, and an azimuth of -0.3 reduces
    // to 359.7, which lands in bin 719.
    const float width = 360.0f / static_cast<float>(bins);
    float reduced = std::fmod(deg, 360.0f);
    if (reduced < 0.0f) reduced += 360.0f;
    // fmod returns NaN for a NaN or infinite azimuth, and such rays go to bin 0.
    if (std::isnan(reduced)) return 0;
    // The min keeps a value that float rounding pushes to exactly 360 inside the last bin.
    return std::min(static_cast<std::size_t>(reduced / width), bins - 1);
}

// Returns true only when every moment is NaN at every gate of the row, so a sweep with no moments
// counts as all NaN.
bool all_nan_row(const SweepData& sweep, std::size_t row) {
    for (const auto& [name, moment] : sweep.moments)
        for (std::size_t g = 0; g < moment.data.columns(); ++g)
            if (!std::isnan(moment.data.data()[row * moment.data.columns() + g])) return false;
    return true;
}

// Padding regrids the rays only: the sweep's metadata (still incomplete),
// its range axis and every moment's attributes stay as built.
void check_padded(const SweepData& kept, const SweepData& padded, const std::string& what) {
    const std::size_t bins = padded.coordinates.azimuth.size();
    const std::size_t rays = kept.coordinates.azimuth.size();
    // Padding must add rays, so a padded sweep with no more bins than the kept sweep had rays is a
    // finding.
    if (bins <= rays) fail(what + ": " + std::to_string(bins) + " rays padded from " + std::to_string(rays));
    check_same_sweep_metadata(kept.metadata, padded.metadata, what);
    const auto& range = kept.coordinates.range;
    if (padded.coordinates.range.size() != range.size() ||
        std::memcmp(padded.coordinates.range.data(), range.data(), range.size() * sizeof(float)) != 0)
        fail(what + ": range axis changed");
    if (padded.moments.size() != kept.moments.size()) fail(what + ": another number of moments");
    for (const auto& [name, moment] : kept.moments) {
        const auto other = padded.moments.find(name);
        if (other == padded.moments.end()) fail(what + ": moment " + name + " lost");
        check_same_moment_attributes(moment, other->second, what + ", moment " + name);
    }
    // Every bin at its centre, in float32 as the bins are cut.
    const float width = 360.0f / static_cast<float>(bins);
    for (std::size_t b = 0; b < bins; ++b) {
        // The centre is computed the same float32 way and compared by bytes, not within a
        // tolerance; e.g. with 360 bins, bin 0 is at 0.5 degrees.
        const float centre = (static_cast<float>(b) + 0.5f) * width;
        if (std::memcmp(&padded.coordinates.azimuth[b], &centre, sizeof(float)) != 0)
            fail(what + ": bin " + std::to_string(b) + " not at its centre azimuth");
    }
    std::vector<bool> owned(bins, false);
    // Rays are walked in kept order. The first ray that falls in a bin owns it, and any later ray
    // that falls in the same bin goes unchecked.
    for (std::size_t r = 0; r < rays; ++r) {
        const std::size_t b = bin_of(kept.coordinates.azimuth[r], bins);
        if (owned[b]) continue;
        owned[b] = true;
        if (!same_rows(kept, r, padded, b) ||
            std::memcmp(&kept.coordinates.elevation[r], &padded.coordinates.elevation[b], sizeof(float)) != 0)
            fail(what + ": ray " + std::to_string(r) + " is not kept in bin " + std::to_string(b));
        // A ray whose time is NaN or infinite has its time left unchecked, so the bin's time is
        // free there.
        const double time = kept.coordinates.time[r];
        if (std::isfinite(time) && time != padded.coordinates.time[b])
            fail(what + ": ray " + std::to_string(r) + " loses its time in bin " + std::to_string(b));
    }
    // Every bin that no ray owned must be NaN in every moment.
    for (std::size_t b = 0; b < bins; ++b)
        if (!owned[b] && !all_nan_row(padded, b)) fail(what + ": bin " + std::to_string(b) + " holds no ray but values");
}

}  // namespace

void check_drop_against_keep(const VolumeData& keep, const VolumeData& drop) {
    // The expected metadata keeps each complete sweep's name from keep's own index, without
    // renumbering. E.g. if keep sweeps 0 and 2 are complete and sweep 1 is not, drop must list
    // sweep_0 and sweep_2.
    VolumeMetadata expected = keep.metadata;
    expected.sweep_group_names.clear();
    expected.sweep_fixed_angles.clear();
    std::vector<const SweepData*> complete;
    for (std::size_t i = 0; i < keep.sweeps.size(); ++i) {
        if (!keep.sweeps[i].metadata.is_complete) continue;
        expected.sweep_group_names.push_back("sweep_" + std::to_string(i));
        // Indexing the fixed angles by sweep index assumes keep has already passed check_volume,
        // which gives one angle per sweep.
        expected.sweep_fixed_angles.push_back(keep.metadata.sweep_fixed_angles[i]);
        complete.push_back(&keep.sweeps[i]);
    }
    check_same_metadata(expected, drop.metadata, "drop vs keep");
    if (drop.sweeps.size() != complete.size())
        fail("drop vs keep: " + std::to_string(drop.sweeps.size()) + " sweeps for " + std::to_string(complete.size()) +
             " complete ones");
    for (std::size_t i = 0; i < complete.size(); ++i)
        check_same_sweep(*complete[i], drop.sweeps[i], "drop vs keep, sweep " + std::to_string(i));
}

void check_pad_against_keep(const VolumeData& keep, const VolumeData& pad) {
    check_same_metadata(keep.metadata, pad.metadata, "pad vs keep");
    if (pad.sweeps.size() != keep.sweeps.size())
        fail("pad vs keep: " + std::to_string(pad.sweeps.size()) + " and " + std::to_string(keep.sweeps.size()) +
             " sweeps");
    for (std::size_t i = 0; i < keep.sweeps.size(); ++i) {
        const SweepData& kept = keep.sweeps[i];
        const SweepData& padded = pad.sweeps[i];
        const std::string what = "pad vs keep, sweep " + std::to_string(i);
        // A complete sweep, or an incomplete one that pad left at its ray count, must be identical
        // to keep. Only a sweep whose ray count changed is checked as a regrid.
        if (kept.metadata.is_complete || padded.coordinates.azimuth.size() == kept.coordinates.azimuth.size())
            check_same_sweep(kept, padded, what);
        else
            check_padded(kept, padded, what);
    }
}

}  // namespace vorlan::fuzz
