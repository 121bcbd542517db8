// Equality of two decoded results, bit for bit: every field of the
// metadata, every coordinate and every grid cell (NaN where NaN, payload
// included). A difference prints where it is and aborts like a broken
// invariant.
#pragma once

#include <string>

#include "records.hpp"

namespace vorlan::fuzz {

// Whether both results come from the same source label. A path and
// "<bytes>" may name the instrument differently (after the file name), so
// the instrument name is only compared for the same source.
enum class Source { Same, Differs };

void check_same_metadata(const VolumeMetadata& a, const VolumeMetadata& b, const std::string& what,
                         Source source = Source::Same);

// Number, fixed angle, modes, completeness and format attributes.
void check_same_sweep_metadata(const SweepMetadata& a, const SweepMetadata& b, const std::string& what);

// Name, units, CF names, fill value, packing and level encoding: all but the grids.
void check_same_moment_attributes(const MomentData& a, const MomentData& b, const std::string& what);

// Sweep metadata, coordinates, and the same moments with the same
// attributes and grids.
void check_same_sweep(const SweepData& a, const SweepData& b, const std::string& what);

void check_same_volume(const VolumeData& a, const VolumeData& b, const std::string& what,
                       Source source = Source::Same);

// Rows `row_a` of `a` and `row_b` of `b`, bit for bit, in every moment of
// either sweep (each must carry the other's moments, gate for gate).
bool same_rows(const SweepData& a, std::size_t row_a, const SweepData& b, std::size_t row_b);

}  // namespace vorlan::fuzz
