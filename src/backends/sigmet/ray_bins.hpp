// The converted bins of a data type's coded rays, written from their literal
// runs into the rows of its grid.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "backends/sigmet/data_types.hpp"
#include "backends/sigmet/raw_sweeps.hpp"
#include "util/vector_isa.hpp"

namespace vorlan::sigmet {

// What converting a coded ray needs: the whole file it lies in (borrowed:
// it must outlive every use) and the task's bin count and conversion inputs.
struct RaySource {
    std::span<const std::byte> file;
    std::uint16_t bin_count = 0;
    float nyquist_velocity_mps = 0.0f;
    float wavelength_cm = 0.0f;
};

// A row's raw bins as placed, to be converted into the first `converted`
// cells of the row, the cells after them given byte_values[0] (raw 0).
struct RowConversion {
    std::size_t data_type;  // row of DATA_TYPES
    bool packed;            // a byte per bin, converted through byte_values
    const std::byte* raw_bins;
    std::size_t converted;
    const float* byte_values;
    float nyquist_mps;
    float wavelength_cm;
};

class RayBins {
public:
    using RowConverter = void (*)(const RowConversion& conversion, std::span<float> row);

    // Bins of data type `info`, a row of DATA_TYPES, converted by the loops
    // built for `isa` (at most what the processor runs).
    RayBins(const RaySource& source, const DataTypeInfo& info, VectorIsa isa = widest_vector_isa());

    // Writes the converted bins of `ray`, whose literal runs lie in `runs`,
    // into `row`, as many as the row holds: the bins its runs did not reach
    // are raw 0, bins past the bin count too. Returns the cells written: 0
    // for an absent or empty ray. 8 to 15 bits per bin pack two bins per
    // word, low byte first; any other width (16 and up, or negative) is one
    // bin per word. One thread at a time.
    std::size_t write_row(const CodedRay& ray, std::span<const LiteralRun> runs, std::span<float> row);

private:
    // Out of line: once a piece of rows.
    [[gnu::noinline]] void make_raw_bins();

    const RaySource& source_;
    std::size_t data_type_;
    RowConverter convert_row_;
    // The converter's results for the 256 byte values: packed bins go
    // through it, the same float32 values as converting each bin.
    std::array<float, 256> byte_values_;
    // The raw bins of the ray being written, as its runs place them, up to
    // the end of its last run: converted in one pass rather than run by run,
    // most runs being a few bins long. Made at the first row written: a
    // sweep keeps a RayBins a moment, which its pieces of rows copy to write
    // with, and only the copies, one a worker, need it (up to 128 KiB each).
    std::vector<std::byte> raw_bins_;
};

}  // namespace vorlan::sigmet
