// Encoding reports: per-radial header lists and per-moment summaries, folded
// record by record in record order.
#include "encoding.hpp"

#include <algorithm>
#include <utility>

#include "radials.hpp"
#include "span_records.hpp"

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

template <class T>
void append(std::vector<T>& to, std::vector<T>&& from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

Result<EncodingReport> inspect_record(std::span<const std::byte> stream) {
    // Each message is read and dropped: a record of many small radials never
    // holds its walk.
    EncodingReport report;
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
            if (const auto& block = radial->moments[index_of(kind)]) count_block(report.moments[index_of(kind)], *block);
        return true;
    });
    if (!walked) return level2_decode_error(walked.error());
    if (report.radial_count == 0 && has_legacy) return legacy_only_error();
    return report;
}

Result<EncodingReport> record_moment_encoding(std::span<const std::byte> record) { return inspect_record(record); }

Result<std::vector<EncodingReport>> inspect_records_parallel(std::span<const std::byte> span) {
    return map_span_records<EncodingReport>(span, [](std::span<const std::byte> stream) { return inspect_record(stream); });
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
        if (!(next->uniform && same_numbers(next->word_size, next->scale, next->offset, *entry))) entry->uniform = false;
    }
}

Result<EncodingReport> sweep_moment_encoding(std::span<const std::byte> span) {
    VORLAN_TRY_ASSIGN(reports, inspect_records_parallel(span));
    EncodingReport folded;
    for (auto& report : reports) fold_report(folded, std::move(report));
    return folded;
}

}  // namespace vorlan::nexrad::demux
