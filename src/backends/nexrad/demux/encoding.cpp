// Encoding reports: per-radial header lists and per-moment summaries, folded
// record by record in record order.
#include "encoding.hpp"

#include <algorithm>
#include <utility>

#include "../decode/message_walker.hpp"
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

// Room in every per-radial list for one more radial; a growth doubles the
// lists and charges the room it adds, so that the charge is what they hold.
Result<void> make_room(EncodingReport& report, GridBudget& budget) {
    const std::size_t capacity = report.azimuth.capacity();
    if (report.azimuth.size() < capacity) return Ok{};
    const std::size_t grown = std::max<std::size_t>(2 * capacity, 1);
    VORLAN_TRY(budget.charge_bytes((grown - capacity) * RADIAL_LIST_BYTES, "radial lists"));
    reserve_lists(report, grown);
    return Ok{};
}

// A bzip2 record of a few dozen bytes can inflate to tens of thousands of
// small radials, and a span of such records holds millions: every report is
// charged to `budget` with its lists, twice over for the report itself, which
// the pool keeps once in its slot and once in the list of results.
Result<EncodingReport> inspect_record(std::span<const std::byte> stream, GridBudget& budget) {
    VORLAN_TRY(budget.charge_bytes(2 * sizeof(EncodingReport), "encoding report"));
    // Each message is read and dropped: a record of many small radials never
    // holds its walk.
    EncodingReport report;
    bool has_legacy = false;
    std::optional<RadarError> refused;
    auto walked = walk_messages(stream, [&](ParsedMessage&& message) {
        has_legacy = has_legacy || message.header.message_type.kind == MessageTypeKind::Msg1;
        const auto* radial = std::get_if<Msg31Radial>(&message.body);
        if (radial == nullptr) return true;
        if (auto room = make_room(report, budget); !room) {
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
            if (const auto& block = radial->moments[index_of(kind)]) count_block(report.moments[index_of(kind)], *block);
        return true;
    });
    if (refused) return std::move(*refused);
    if (!walked) return level2_decode_error(walked.error());
    if (report.radial_count == 0 && has_legacy) return legacy_only_error();
    return report;
}

}  // namespace

Result<EncodingReport> record_moment_encoding(std::span<const std::byte> record) {
    GridBudget budget(RADAR_GRID_BOUND, record.size());
    return inspect_record(record, budget);
}

Result<std::vector<EncodingReport>> inspect_records_parallel(std::span<const std::byte> span, GridBudget& budget) {
    return map_span_records<EncodingReport>(span,
                                            [&](std::span<const std::byte> stream) { return inspect_record(stream, budget); });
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
    GridBudget budget(RADAR_GRID_BOUND, span.size());
    VORLAN_TRY_ASSIGN(reports, inspect_records_parallel(span, budget));
    std::uint64_t radials = 0;
    for (const auto& report : reports) radials += report.radial_count;
    // The folded lists stand beside the records' until each is folded in.
    VORLAN_TRY(budget.charge_bytes(radials * RADIAL_LIST_BYTES, "folded radial lists"));
    EncodingReport folded;
    reserve_lists(folded, static_cast<std::size_t>(radials));
    for (auto& report : reports) fold_report(folded, std::move(report));
    return folded;
}

}  // namespace vorlan::nexrad::demux
