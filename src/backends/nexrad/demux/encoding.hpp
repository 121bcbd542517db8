// How the MSG_31 radials of a record or span are laid out and encoded on the
// wire, read without decoding any gate value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "../../../errors.hpp"
#include "../../../util/charged_allocator.hpp"
#include "../../../util/grid_budget.hpp"
#include "../decode/moment_kind.hpp"

namespace vorlan::nexrad::demux {

// One moment over many radials: the encoding and block geometry of the first
// radial carrying it, and how the others compare.
struct MomentEncodingSummary {
    std::uint8_t word_size = 0;  // bits per gate word
    float scale = 0.0f;          // physical = (raw - offset) / scale
    float offset = 0.0f;
    std::uint16_t gate_count = 0;
    float first_gate_km = 0.0f;
    float gate_interval_km = 0.0f;
    std::uint64_t radials_present = 0;
    std::uint16_t max_gate_count = 0;
    bool uniform = true;  // every carrying radial had the first one's word size, scale and offset
};

// The per-radial lists are in radial order: record order, then message order,
// each charged to `charged_to` as it grows.
struct EncodingReport {
    explicit EncodingReport(GridBudget& charged_to);

    // The call's budget, in the report a call returns: the lists' allocators
    // refer to it, so it goes last (the call's life ends with the report's).
    std::unique_ptr<GridBudget> budget;
    std::uint64_t radial_count = 0;
    ChargedVector<float> azimuth;    // degrees
    ChargedVector<float> elevation;  // degrees
    ChargedVector<std::uint16_t> azimuth_number;
    ChargedVector<std::uint8_t> elevation_number;
    ChargedVector<std::uint32_t> collection_time_ms;    // after midnight UTC
    ChargedVector<std::uint16_t> modified_julian_date;  // day 1 = 1970-01-01
    std::array<std::optional<MomentEncodingSummary>, MOMENT_KIND_COUNT> moments;  // by MomentKind
};

// The report of one decompressed message stream, given as it is: no header
// test, no decompression. Decode or Unsupported (legacy MSG_1 only) error;
// DataConversion when its lists would pass the bound of the radar formats'
// grid budget for the stream's size.
Result<EncodingReport> record_moment_encoding(std::span<const std::byte> record);

// The records' reports folded into one for the whole span. What the records
// inflate to and the lists are charged to a budget of the radar formats'
// bound for the span's size (DataConversion past it), the same span refused
// at the same record on any number of workers.
Result<EncodingReport> sweep_moment_encoding(std::span<const std::byte> span);

}  // namespace vorlan::nexrad::demux
