// Shape invariants every decoded result must hold. A broken one prints what
// broke and aborts, which libFuzzer reports as a finding.
#pragma once

#include <string>

#include "backends/nexrad/demux/encoding.hpp"
#include "backends/nexrad/demux/output_words.hpp"
#include "backends/nexrad/demux/request.hpp"
#include "records.hpp"
#include "util/grid.hpp"

namespace vorlan::fuzz {

[[noreturn]] void fail(const std::string& what);

inline void require(bool holds, const char* what) {
    if (!holds) fail(what);
}

// Every coordinate list has one value per ray, every moment grid (and its raw
// levels) is rays x gates of those coordinates, and each moment sits under
// its own name.
void check_sweep(const SweepData& sweep);

// One group name and fixed angle per sweep.
void check_metadata(const VolumeMetadata& metadata);

// check_metadata against the sweeps actually read, then check_sweep of each.
void check_volume(const VolumeData& volume);

// Words of the asked width, rows x gates of the request.
void check_output_words(const nexrad::demux::OutputWords& words, const nexrad::demux::MomentRequest& request);

// One entry per radial in every per-radial list; per moment, no more
// carrying radials than radials and no gate count above the largest.
void check_encoding_report(const nexrad::demux::EncodingReport& report);

// Folds shaped like the velocity field, and 0 wherever the mask is false.
void check_folds(const Grid<std::int32_t>& folds, const Grid<bool>& valid);

}  // namespace vorlan::fuzz
