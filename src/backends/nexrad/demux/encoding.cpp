// Encoding reports: per-radial header lists and per-moment summaries, folded
// record by record in record order.
#include "encoding.hpp"

#include <algorithm>
#include <utility>

#include "../decode/framing.hpp"
#include "../decode/message_walker.hpp"
#include "radials.hpp"
#include "records_in_order.hpp"

namespace vorlan::nexrad::demux {
namespace {

// Equality as numbers: NaN never equal, 0.0 equal to -0.0.
bool same_numbers(std::uint8_t word_size, float scale, float offset, const MomentEncodingSummary& entry) {
    return word_size == entry.word_size && scale == entry.scale && offset == entry.offset;
}

void count_block(std::optional<MomentEncodingSummary>& entry, const MomentDescriptor& block) {
    if (!entry) {
        entry = MomentEncodingSummary{block.data_word_size, block.scale,         block.offset,
                                      block.gate_count,     block.first_gate_km, block.gate_interval_km,
                                      1,                    block.gate_count,    true};
        return;
    }
    entry->radials_present += 1;
    entry->max_gate_count = std::max(entry->max_gate_count, block.gate_count);
    if (!same_numbers(block.data_word_size, block.scale, block.offset, *entry)) entry->uniform = false;
}

// Appends `from` and frees it.
template <class T>
void append(std::vector<T>& to, std::vector<T>&& from) {
    to.insert(to.end(), from.begin(), from.end());
    std::vector<T>().swap(from);
}

// What the per-radial lists hold for each radial.
constexpr std::uint64_t RADIAL_LIST_BYTES = 2 * sizeof(float) + 2 * sizeof(std::uint16_t) + sizeof(std::uint8_t) +
                                            sizeof(std::uint32_t);

void reserve_lists(EncodingReport& report, std::size_t capacity) {
    report.azimuth.reserve(capacity);
    report.elevation.reserve(capacity);
    report.azimuth_number.reserve(capacity);
    report.elevation_number.reserve(capacity);
    report.collection_time_ms.reserve(capacity);
    report.modified_julian_date.reserve(capacity);
}

// Room in every per-radial list for `more` radials; a growth at least
// doubles the lists and, with a budget, charges the room it adds, so that
// the charge is what they hold.
Result<void> reserve_radials_charged(EncodingReport& report, std::size_t more, GridBudget* budget) {
    const std::size_t capacity = report.azimuth.capacity();
    const std::size_t needed = report.azimuth.size() + more;
    if (needed <= capacity) return Ok{};
    const std::size_t grown = std::max(2 * capacity, needed);
    if (budget != nullptr) VORLAN_TRY(budget->charge_bytes((grown - capacity) * RADIAL_LIST_BYTES, "radial lists"));
    reserve_lists(report, grown);
    return Ok{};
}

// A bzip2 record of a few dozen bytes can inflate to tens of thousands of
// small radials: with a budget the lists are charged as they grow. Without
// one they are a record's own, bounded by the record bound.
Result<EncodingReport> inspect_record(std::span<const std::byte> stream, GridBudget* budget) {
    // Each message is read and dropped: a record of many small radials never
    // holds its walk.
    EncodingReport report;
    bool has_legacy = false;
    std::optional<RadarError> refused;
    auto walked = walk_messages(stream, [&](ParsedMessage&& message) {
        has_legacy = has_legacy || message.header.message_type.kind == MessageTypeKind::Msg1;
        const auto* radial = std::get_if<Msg31Radial>(&message.body);
        if (radial == nullptr) return true;
        if (auto room = reserve_radials_charged(report, 1, budget); !room) {
            refused = std::move(room).error();
            return false;
        }
        report.radial_count += 1;
        report.azimuth.push_back(radial->azimuth);
        report.elevation.push_back(radial->elevation);
        report.azimuth_number.push_back(radial->azimuth_number);
        report.elevation_number.push_back(radial->elevation_number);
        report.collection_time_ms.push_back(radial->collection_ms);
        report.modified_julian_date.push_back(radial->julian_date);
        for (const MomentKind kind : ALL_MOMENT_KINDS)
            if (const auto& block = radial->moments[index_of(kind)])
                count_block(report.moments[index_of(kind)], *block);
        return true;
    });
    if (refused) return std::move(*refused);
    if (!walked) return level2_decode_error(walked.error());
    if (report.radial_count == 0 && has_legacy) return legacy_only_error();
    return report;
}

// One record of a span as inspected on a worker, before it is folded in.
struct InspectedRecord {
    EncodingReport report;
    std::size_t inflated_bytes = 0;
};

}  // namespace

Result<EncodingReport> record_moment_encoding(std::span<const std::byte> record) {
    GridBudget budget(RADAR_GRID_BOUND, record.size());
    return inspect_record(record, &budget);
}

void fold_report(EncodingReport& folded, EncodingReport&& later) {
    folded.radial_count += later.radial_count;
    append(folded.azimuth, std::move(later.azimuth));
    append(folded.elevation, std::move(later.elevation));
    append(folded.azimuth_number, std::move(later.azimuth_number));
    append(folded.elevation_number, std::move(later.elevation_number));
    append(folded.collection_time_ms, std::move(later.collection_time_ms));
    append(folded.modified_julian_date, std::move(later.modified_julian_date));
    for (std::size_t k = 0; k < MOMENT_KIND_COUNT; ++k) {
        auto& entry = folded.moments[k];
        const auto& next = later.moments[k];
        if (!next) continue;
        if (!entry) {
            entry = next;
            continue;
        }
        entry->radials_present += next->radials_present;
        entry->max_gate_count = std::max(entry->max_gate_count, next->max_gate_count);
        if (!(next->uniform && same_numbers(next->word_size, next->scale, next->offset, *entry)))
            entry->uniform = false;
    }
}

// What a span inflates to is charged with what it keeps: a real volume
// inflates to a small part of its bound, while records of a few dozen bytes
// that inflate to megabytes of radials are refused before gigabytes of them
// are walked.
Result<EncodingReport> sweep_moment_encoding(std::span<const std::byte> span) {
    GridBudget budget(RADAR_GRID_BOUND, span.size());
    if (is_uncompressed_stream(span)) return inspect_record(span.subspan(VOLUME_HEADER_BYTES), &budget);
    EncodingReport folded;
    const auto inspect = [&](std::span<const std::byte> stream) -> Result<InspectedRecord> {
        VORLAN_TRY_ASSIGN(report, inspect_record(stream, nullptr));
        return InspectedRecord{std::move(report), stream.size()};
    };
    const auto fold_in = [&](const RecordSpan&, Result<InspectedRecord>&& inspected) -> Result<void> {
        if (!inspected) return std::move(inspected).error();
        VORLAN_TRY(budget.charge_bytes(inspected->inflated_bytes, "decompressed record"));
        VORLAN_TRY(reserve_radials_charged(folded, inspected->report.radial_count, &budget));
        fold_report(folded, std::move(inspected->report));
        return Ok{};
    };
    VORLAN_TRY(for_each_record_in_order<InspectedRecord>(span, inspect, fold_in));
    return folded;
}

}  // namespace vorlan::nexrad::demux
