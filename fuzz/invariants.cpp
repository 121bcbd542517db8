/*
 * Holds each decoded result to the shape rules its caller relies on. At the first broken rule,
 * fail prints the rule to stderr and aborts, and libFuzzer records the input. check_volume builds
 * on check_metadata and check_sweep; the demux, encoding-report and fold checks stand alone. No
 * check returns a status, so returning at all means every rule held.
 */
#include "invariants.hpp"

#include <cstdio>
#include <cstdlib>

namespace vorlan::fuzz {

void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what.c_str());
    // Aborting, rather than returning or throwing, ends the run at once with a signal the fuzzer
    // reports as a crash.
    std::abort();
}

void check_sweep(const SweepData& sweep) {
    const Coordinates& c = sweep.coordinates;
    // The azimuth count is the ray count that the other per-ray lists and every moment's rows are
    // held to.
    const std::size_t rays = c.azimuth.size();
    require(c.elevation.size() == rays, "elevation list length differs from azimuth list length");
    require(c.time.size() == rays, "time list length differs from azimuth list length");
    for (const auto& [key, moment] : sweep.moments) {
        // A moment's own name must equal its map key, so a lookup by name finds the moment that
        // carries that name.
        if (key != moment.name) fail("moment " + moment.name + " stored under key " + key);
        if (moment.data.rows() != rays || moment.data.columns() != c.range.size())
            fail("moment " + key + " grid " + std::to_string(moment.data.rows()) + " x " +
                 std::to_string(moment.data.columns()) + " for " + std::to_string(rays) + " rays x " +
                 std::to_string(c.range.size()) + " gates");
        // Raw levels are optional; when they are present they must have the data grid's rays x
        // gates shape.
        if (moment.raw_levels && (moment.raw_levels->rows() != rays || moment.raw_levels->columns() != c.range.size()))
            fail("raw levels of moment " + key + " not shaped like its data");
    }
}

void check_metadata(const VolumeMetadata& metadata) {
    require(metadata.sweep_fixed_angles.size() == metadata.sweep_group_names.size(),
            "one fixed angle per sweep group name");
}

void check_volume(const VolumeData& volume) {
    check_metadata(volume.metadata);
    // The group names must match the sweeps actually returned, and check_metadata has already tied
    // the fixed angles to the group names.
    require(volume.metadata.sweep_group_names.size() == volume.sweeps.size(), "one group name per sweep read");
    for (const SweepData& sweep : volume.sweeps) check_sweep(sweep);
}

void check_output_words(const nexrad::demux::OutputWords& words, const nexrad::demux::MomentRequest& request) {
    require(words.width() == request.output_width, "output words of another width than asked");
    if (words.rows() != request.rows || words.gates() != request.gates)
        fail("output words " + std::to_string(words.rows()) + " x " + std::to_string(words.gates()) + " for a " +
             std::to_string(request.rows) + " x " + std::to_string(request.gates) + " request");
}

void check_encoding_report(const nexrad::demux::EncodingReport& report) {
    // radial_count sets the length of all six per-radial lists; e.g. with 720 radials, each list
    // must hold 720 entries.
    const std::uint64_t n = report.radial_count;
    require(report.azimuth.size() == n && report.elevation.size() == n && report.azimuth_number.size() == n &&
                report.elevation_number.size() == n && report.collection_time_ms.size() == n &&
                report.modified_julian_date.size() == n,
            "a per-radial list of the encoding report is not one entry per radial");
    for (const auto& summary : report.moments) {
        // A moment the report does not carry is an empty entry and is skipped.
        if (!summary) continue;
        require(summary->radials_present >= 1 && summary->radials_present <= n,
                "a moment carried by no radial or by more radials than there are");
        // The gate count checked here is the first radial's count, and it may not exceed the
        // largest count over all radials.
        require(summary->gate_count <= summary->max_gate_count, "first radial's gate count above the largest");
    }
}

void check_folds(const Grid<std::int32_t>& folds, const Grid<bool>& valid) {
    if (folds.rows() != valid.rows() || folds.columns() != valid.columns())
        fail("folds " + std::to_string(folds.rows()) + " x " + std::to_string(folds.columns()) + " for a " +
             std::to_string(valid.rows()) + " x " + std::to_string(valid.columns()) + " field");
    // Both grids are walked flat over the same index, which is meaningful only because the shapes
    // were checked equal above.
    for (std::size_t i = 0; i < folds.size(); ++i)
        require(valid.data()[i] || folds.data()[i] == 0, "a masked-out gate with a non-zero fold");
}

}  // namespace vorlan::fuzz
