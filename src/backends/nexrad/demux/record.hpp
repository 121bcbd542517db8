// One moment of the MSG_31 radials of one decompressed LDM record, written as
// rows of raw words, one row per radial, copied or exactly remapped.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "../../../errors.hpp"
#include "output_words.hpp"
#include "radials.hpp"
#include "remap.hpp"
#include "request.hpp"

namespace vorlan::nexrad::demux {

// What one record of a span contributes.
struct RecordRows {
    OutputWords words;            // radial_count x gates words
    std::vector<float> azimuths;  // one per radial when sorting was asked for, else empty
    SourceEncoding encoding;      // of the last radial carrying the moment
    std::uint64_t radial_count;   // MSG_31 radials of the record
};

// Writes row i of `output` from radial i. A radial without the moment leaves
// its row untouched; gates past a radial's own count get the addend. Returns
// the encoding of the last radial carrying the moment (`present` false when
// none did), or a MomentEncoding error. `output` holds at least
// radials.size() rows of request.gates words at request.output_width.
Result<SourceEncoding> demux_moment_rows(OutputWords& output, std::span<const MomentOfRadial> radials,
                                         const MomentRequest& request);

// One record of a span: walks `stream`, counts its radials into
// `shared_count` (shared by every record of one call) and fails once the
// count passes request.rows. Runs on any thread; reads `stream` only.
Result<RecordRows> demux_record(const MomentRequest& request, bool sort_by_azimuth,
                                std::atomic<std::uint64_t>& shared_count, std::span<const std::byte> stream);

// One decompressed record, parsed as given: rows x gates words, rows past
// its radials keeping the fill value.
Result<OutputWords> decode_record_moment(const MomentRequest& request, std::span<const std::byte> stream);

// The refusal when `radials` radials do not fit `rows` output rows.
RadarError too_many_radials(std::uint64_t radials, std::uint64_t rows);

}  // namespace vorlan::nexrad::demux
