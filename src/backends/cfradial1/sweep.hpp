// CfRadial1 sweeps: their ray spans, coordinates and every field variable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backends/cfradial1/nc_file.hpp"
#include "backends/cfradial1/ragged_moment.hpp"
#include "backends/cfradial1/row_cache.hpp"
#include "backends/cfradial1/sweep_layout.hpp"
#include "backends/cfradial1/variables.hpp"
#include "errors.hpp"
#include "records.hpp"
#include "util/charged_allocator.hpp"

namespace vorlan::cfradial1 {

// A variable that may become a moment of every sweep, with its attributes
// (or why they could not be read, which leaves it out).
struct MomentSource {
    Variable variable;
    bool ragged = false;
    Result<MomentData> attributes;
};

// What all sweeps of a file share, read once for a whole read: the sweep and
// ray variables and the moment candidates, each list charged to the read.
struct SweepSource {
    ChargedVector<std::int32_t> starts, ends, numbers;
    ChargedVector<double> fixed_angles;
    ChargedVector<SweepMode> modes;
    ChargedVector<double> time;
    ChargedVector<float> range, azimuth, elevation;
    std::optional<RaggedLayout> ragged;
    ChargedVector<MomentSource> moments;

    SweepLayout layout() const noexcept;
};

// The shared variables of an open file, checked for sweep `index` between
// the reads as read_cfradial1_sweep checks them, so the first fault found is
// the one a read of that sweep meets first. Each variable is charged to
// `budget` before it is read.
Result<SweepSource> read_sweep_source(const NcFile& file, std::uint64_t index, GridBudget& budget);

// Sweep `index` of the file `source` was read from, which must still be
// open; `rows` serves the moment rows of small sweeps, kept across the
// sweeps of one read. The sweep's coordinates, copied out of the shared ray
// variables, its copies of the moments' attributes, and each moment's grid
// are charged to `budget` before they are made: sweeps may share rays, so
// their copies can outgrow the file. A refused charge (DataConversion)
// fails the sweep.
Result<SweepData> build_cfradial1_sweep(const SweepSource& source, std::uint64_t index, MomentRowCache& rows,
                                        GridBudget& budget);

// Sweep `index` of an open file. InvalidSweepIndex when sweep_start_ray_index
// has no such entry; InvalidFormat when the other sweep variables lack the
// entry or its ray span lies outside the ray variables. Every
// two-dimensional or ragged (n_points) variable but time, range, azimuth and
// elevation that reads as a moment of the span becomes one; the others are
// left out silently, except that a moment past the cell bound or with a
// broken ragged index fails the sweep with DataConversion, as does a grid
// that `budget` refuses.
Result<SweepData> read_cfradial1_sweep(const NcFile& file, std::uint64_t index, GridBudget& budget);

}  // namespace vorlan::cfradial1
