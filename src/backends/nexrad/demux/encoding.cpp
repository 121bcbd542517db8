// Encoding reports: per-radial header lists and per-moment summaries, folded
// record by record in record order.
#include "encoding.hpp"

#include <algorithm>
#include <utility>

#include "../../../util/charging_step.hpp"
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
void append(ChargedVector<T>& to, ChargedVector<T>&& from) {
    to.insert(to.end(), from.begin(), from.end());
    ChargedVector<T>(from.get_allocator()).swap(from);
}

// Appends `later` (the next record's report) to `folded`.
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

// Each message is read and dropped: a record of many small radials never
// holds its walk, only its lists, charged to `budget` as they grow.
Result<EncodingReport> inspect_record(std::span<const std::byte> stream, GridBudget& budget) {
    EncodingReport report(budget);
    bool has_legacy = false;
    auto walked = walk_messages(stream, [&](ParsedMessage&& message) {
        has_legacy = has_legacy || message.header.message_type.kind == MessageTypeKind::Msg1;
        const auto* radial = std::get_if<Msg31Radial>(&message.body);
        if (radial == nullptr) return true;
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
    if (!walked) return level2_decode_error(walked.error());
    if (report.radial_count == 0 && has_legacy) return legacy_only_error();
    return report;
}

// The records of a span, inspected on the workers and folded in order.
Result<EncodingReport> inspect_records(std::span<const std::byte> span, GridBudget& budget) {
    EncodingReport folded(budget);
    const auto inspect = [&](std::span<const std::byte> stream) { return inspect_record(stream, budget); };
    const auto commit = [&](const RecordSpan&, Result<EncodingReport>&& inspected) -> Result<void> {
        if (!inspected) return std::move(inspected).error();
        fold_report(folded, std::move(inspected).value());
        return Ok{};
    };
    VORLAN_TRY(for_each_record_in_order<EncodingReport>(span, budget, inspect, commit));
    return folded;
}

// The report of `inspect(budget)`, owning the call's budget.
template <class Inspect>
Result<EncodingReport> report_owning_budget(std::uint64_t input_bytes, Inspect&& inspect) {
    auto budget = std::make_unique<GridBudget>(RADAR_GRID_BOUND, input_bytes);
    auto report = inspect(*budget);
    if (report) report->budget = std::move(budget);
    return report;
}

}  // namespace

EncodingReport::EncodingReport(GridBudget& charged_to)
    : azimuth(charged_vector<float>(charged_to, "radial lists")),
      elevation(charged_vector<float>(charged_to, "radial lists")),
      azimuth_number(charged_vector<std::uint16_t>(charged_to, "radial lists")),
      elevation_number(charged_vector<std::uint8_t>(charged_to, "radial lists")),
      collection_time_ms(charged_vector<std::uint32_t>(charged_to, "radial lists")),
      modified_julian_date(charged_vector<std::uint16_t>(charged_to, "radial lists")) {}

Result<EncodingReport> record_moment_encoding(std::span<const std::byte> record) {
    return report_owning_budget(record.size(), [&](GridBudget& budget) {
        return refusals_as_errors([&] { return inspect_record(record, budget); });
    });
}

// What a span inflates to is charged with what it keeps: a real volume
// inflates to a small part of its bound, while records of a few dozen bytes
// that inflate to megabytes of radials are refused before gigabytes of them
// are walked. The workers' buffers are charged in the order the workers take
// them, so a refused span runs again as on one worker.
Result<EncodingReport> sweep_moment_encoding(std::span<const std::byte> span) {
    return report_owning_budget(span.size(), [&](GridBudget& budget) -> Result<EncodingReport> {
        if (is_uncompressed_stream(span))
            return refusals_as_errors([&] { return inspect_record(span.subspan(VOLUME_HEADER_BYTES), budget); });
        return run_charging_step(budget,
                                 [&] { return refusals_as_errors([&] { return inspect_records(span, budget); }); });
    });
}

}  // namespace vorlan::nexrad::demux
