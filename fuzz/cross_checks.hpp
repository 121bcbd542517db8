// Results of one input read along different paths, checked against each
// other. Where both paths succeed they must agree bit for bit; where only
// one does, whether that is a finding depends on the pair (a grid budget may
// refuse a whole read that one sweep alone fits). A finding aborts like a
// broken invariant.
#pragma once

#include <string>

#include "backends/common/backend.hpp"
#include "errors.hpp"
#include "compare.hpp"
#include "records.hpp"

namespace vorlan::fuzz {

// Whether `error` is a grid refused for the read's memory bound.
bool refused_for_memory(const RadarError& error);

// Both succeed and agree, or both fail.
void check_same_outcome(const Result<VolumeData>& a, const Result<VolumeData>& b, const std::string& what,
                        Source source);
void check_same_outcome(const Result<VolumeMetadata>& a, const Result<VolumeMetadata>& b, const std::string& what,
                        Source source);

// The scan, the whole read and each sweep read alone of the file at `path`
// (every one of up to 16 sweeps, else 16 spread from the first to the last),
// with the shape invariants of each: where the read succeeds, the scan gives
// its metadata, each read_sweep gives its sweep and the index past the last
// is refused as such. Returns the read.
Result<VolumeData> check_path_reads(const backends::common::Backend& backend, const std::string& path);

}  // namespace vorlan::fuzz
