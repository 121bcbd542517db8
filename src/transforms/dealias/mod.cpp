// The dealiasing entry: the checks in their fixed order, then labelling,
// the region network, merging, centring and the per-gate output.
#include "mod.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "../../util/text.hpp"
#include "gates.hpp"
#include "label.hpp"
#include "network.hpp"
#include "sweep.hpp"

namespace vorlan::dealias {
namespace {

const char* const TOO_WIDE = " \u2014 a gap search wider than the grid itself is never meaningful";

// Runs the checks in a fixed order and returns the first failure: shapes, then nyquist, then
// interval_splits, then the signs of the skips, then the skips against the grid. An empty grid
// skips the last two, so it accepts any non-negative skip.
Result<void> check_options(const Grid<float>& velocity, const Grid<bool>& valid, float nyquist_mps,
                           const DealiasOptions& options) {
    if (velocity.rows() != valid.rows() || velocity.columns() != valid.columns()) {
        return RadarError::dealiasing("velocity shape " + format_shape(velocity.rows(), velocity.columns()) +
                                      " does not match mask shape " + format_shape(valid.rows(), valid.columns()));
    }
    // The negated comparison, together with isfinite, refuses NaN, infinities, zero and negative
    // values alike.
    if (!std::isfinite(nyquist_mps) || !(nyquist_mps > 0)) {
        return RadarError::dealiasing("nyquist must be finite and positive, got " + format_float(nyquist_mps));
    }
    if (options.interval_splits == 0) return RadarError::dealiasing("interval_splits must be at least 1");
    // The signs are checked first so that the size_t casts below only ever see non-negative
    // values.
    if (options.skip_between_rays < 0 || options.skip_along_ray < 0) {
        return RadarError::dealiasing("skip_between_rays and skip_along_ray must be non-negative, got " +
                                      std::to_string(options.skip_between_rays) + " and " +
                                      std::to_string(options.skip_along_ray));
    }
    const std::size_t rays = velocity.rows();
    const std::size_t gates = velocity.columns();
    if (rays > 0 && gates > 0) {
        // A skip equal to the extent is accepted: with 360 rays, 360 passes and 361 fails.
        if (static_cast<std::size_t>(options.skip_between_rays) > rays) {
            return RadarError::dealiasing("skip_between_rays (" + std::to_string(options.skip_between_rays) +
                                          ") must not exceed this sweep's own ray count (" + std::to_string(rays) +
                                          ")" + TOO_WIDE);
        }
        if (static_cast<std::size_t>(options.skip_along_ray) > gates) {
            return RadarError::dealiasing("skip_along_ray (" + std::to_string(options.skip_along_ray) +
                                          ") must not exceed this sweep's own gate count (" + std::to_string(gates) +
                                          ")" + TOO_WIDE);
        }
    }
    return Ok{};
}

// The valid velocities' range; any non-finite one is refused.
Result<ValidRange> check_valid_velocities(const Grid<float>& velocity, const GateList& valid) {
    // Stays with any false when no gate is valid; interval_limits then adds no extension beyond
    // ±nyquist.
    ValidRange range;
    for (std::size_t r = 0; r < valid.rays(); ++r) {
        const float* v = velocity.row(r);
        for (std::size_t i = valid.ray_start[r]; i < valid.ray_start[r + 1]; ++i) {
            const float value = v[valid.column[i]];
            if (!std::isfinite(value)) {
                return RadarError::dealiasing(
                    "velocity contains a NaN or infinite value at a valid (unmasked) gate \u2014 mask it out instead "
                    "of leaving it valid");
            }
            // The first valid value seeds both ends, so the default 0 never widens the range:
            // values all within [5, 7] give [5, 7], not [0, 7].
            if (!range.any) {
                range = {true, value, value};
            } else {
                range.min = std::min(range.min, value);
                range.max = std::max(range.max, value);
            }
        }
    }
    return range;
}

}  // namespace

// most_gates is 1073741823. Dividing rather than multiplying keeps rays x gates from overflowing.
// With 1024 gates, up to 1048575 rays pass and 1048576 fail; zero gates pass any ray count.
Result<void> check_gate_count(std::uint64_t rays, std::uint64_t gates) {
    // Every gate adds at most two samples to the edges that are kept, and
    // labels, sample counts and merged weights are 32-bit.
    constexpr std::uint64_t most_gates = std::numeric_limits<std::int32_t>::max() / 2;
    if (gates != 0 && rays > most_gates / gates) {
        return RadarError::dealiasing("a sweep of " + std::to_string(rays) + " x " + std::to_string(gates) +
                                      " gates exceeds the " + std::to_string(most_gates) +
                                      " gates that region labels and edge weights can count");
    }
    return Ok{};
}

Result<Grid<std::int32_t>> dealias_region_based(const Grid<float>& velocity, const Grid<bool>& valid,
                                                 float nyquist_mps, bool rays_wrap_around,
                                                 const DealiasOptions& options) {
    VORLAN_TRY(check_options(velocity, valid, nyquist_mps, options));
    VORLAN_TRY(check_gate_count(velocity.rows(), velocity.columns()));
    // An empty grid may still claim billions of rays or gates, which the
    // per-ray and per-column lists would take from memory; it has no gate.
    if (velocity.size() == 0) {
        // Even with no gate, the interval-limit cap is applied, so an absurd interval_splits fails
        // just as it would on a filled grid; the limits themselves are discarded.
        VORLAN_TRY(interval_limits(nyquist_mps, options.interval_splits, ValidRange{}));
        return Grid<std::int32_t>(velocity.rows(), velocity.columns());
    }
    const GateList valid_list = valid_gates(valid);
    // Fails at the first non-finite valid gate in raster order.
    VORLAN_TRY_ASSIGN(range, check_valid_velocities(velocity, valid_list));

    Grid<std::int32_t> folds(velocity.rows(), velocity.columns());
    VORLAN_TRY_ASSIGN(limits, interval_limits(nyquist_mps, options.interval_splits, range));
    // With fewer than two limits there is no interval to label, and label_regions needs two. Every
    // gate therefore keeps fold 0.
    if (limits.size() < 2) return folds;
    // A broken ordering is thrown as an internal fault rather than returned as a Dealiasing error.
    if (!std::is_sorted(limits.begin(), limits.end())) throw InternalFault("dealiasing interval limits not ascending");

    // The fold grid holds the labels until the folds replace them.
    Labels labels = label_regions(velocity, valid_list, limits, std::move(folds));
    // With fewer than two regions there is no pair to join, so the network search is skipped.
    const std::vector<EdgeSum> sums =
        labels.count < 2 ? std::vector<EdgeSum>{}
                         : find_edge_sums(labels, velocity, rays_wrap_around, options.skip_between_rays,
                                          options.skip_along_ray);
    // The label grid doubles as the fold grid, so its labels must not be returned as folds. With
    // no edge every region keeps fold 0, and the labelled gates are cleared instead.
    if (sums.empty()) {
        clear_labels(labels.grid, labels.labelled);
        return std::move(labels.grid);
    }

    // Yields one fold per label, with entry 0 at 0. The sizes decide which side of each merged
    // edge is unfolded.
    std::vector<std::int32_t> fold = merge_regions(build_edge_table(sums, nyquist_mps), labels.sizes);
    if (options.centered) center_folds(fold, labels.sizes);
    // Walks every valid gate. Those in no region hold label 0, and fold[0] is 0, so they read 0.
    labels_to_folds(labels.grid, valid_list, fold);
    return std::move(labels.grid);
}

}  // namespace vorlan::dealias
