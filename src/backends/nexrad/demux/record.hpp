// One moment of the MSG_31 radials of one decompressed LDM record, written as
// rows of raw words, one row per radial, copied or exactly remapped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "../../../errors.hpp"
#include "../../../util/charged_allocator.hpp"
#include "../../../util/grid_budget.hpp"
#include "output_words.hpp"
#include "radials.hpp"
#include "remap.hpp"
#include "request.hpp"

namespace vorlan::nexrad::demux {

// What one record of a span comes to, before its rows go into the output.
struct RecordRows {
    std::uint64_t radial_count = 0;          // MSG_31 radials of the record
    SourceEncoding encoding;                 // of the last radial carrying the moment
    std::optional<RadarError> unwritable;    // why its rows cannot be written
    std::optional<OutputWords> words;        // its rows (radial_count x gates), when they had room
    ChargedVector<float> azimuths;           // one per radial, with the rows, when sorting was asked for
    std::uint64_t held_bytes = 0;            // what words and azimuths hold
};

// One record of a span: walks `stream`, fails with too_many_radials when its
// radials alone pass request.rows, and checks that each can be written. When
// room_for(bytes) grants what its rows (and azimuths, when sorting) take,
// they are written too, charged to `budget`; otherwise `words` stays empty.
// Runs on any thread; reads `stream` only.
Result<RecordRows> demux_record(const MomentRequest& request, bool sort_by_azimuth, std::span<const std::byte> stream,
                                GridBudget& budget, const std::function<bool(std::uint64_t)>& room_for);

// Rows 0 on of `output` (request.rows x request.gates) from the MSG_31
// radials of `stream`, written as they are walked, so that nothing is kept
// per radial; on_azimuth, when given, gets each written radial's azimuth.
// Fails as a walk does, then with too_many_radials, then as the first radial
// that could not be written.
Result<void> write_stream_rows(OutputWords& output, const MomentRequest& request, std::span<const std::byte> stream,
                               const std::function<void(float)>& on_azimuth);

// One decompressed record, parsed as given: rows x gates words, rows past
// its radials keeping the fill value. The words are counted to the call's
// budget as the caller's own; nothing else is kept.
Result<OutputWords> decode_record_moment(const MomentRequest& request, std::span<const std::byte> stream);

// The refusal when `radials` radials do not fit `rows` output rows.
RadarError too_many_radials(std::uint64_t radials, std::uint64_t rows);

}  // namespace vorlan::nexrad::demux
