// Message streams to decoded records: records walked a window at a time,
// merged in record order, runs of tiny ones sharing a pool item.
#include "record.hpp"

#include <algorithm>
#include <new>
#include <optional>

#include "../../../util/charging_step.hpp"
#include "../../../util/pool.hpp"
#include "../../../util/scratch_buffers.hpp"
#include "decompress.hpp"
#include "message_walker.hpp"
#include "record_runs.hpp"
#include "record_windows.hpp"

namespace vorlan::nexrad {
namespace {

SiteConstants site_constants(const Msg31Radial& radial) {
    const VolumeBlock& block = *radial.volume_block;
    return {radial.station_id, block.latitude, block.longitude, block.site_height, block.feedhorn_height};
}

// The gate words a kept radial holds beside its record.
std::uint64_t gate_bytes(const Radial& radial) {
    std::uint64_t bytes = 0;
    for (const auto& moment : radial.moments)
        if (moment) bytes += moment->data.size();
    return bytes;
}

// Appends `value` to `list`, charging `held_bytes` (what the value holds
// outside the list) and, when the list must grow, the room it grows by
// (doubled here, so that the charge is what the list holds).
template <class T>
Result<void> append_charged(std::vector<T>& list, T value, std::uint64_t held_bytes, GridBudget& budget) {
    const std::size_t capacity = list.capacity();
    const std::size_t grown = list.size() == capacity ? std::max<std::size_t>(2 * capacity, 1) : capacity;
    VORLAN_TRY(budget.charge_bytes(held_bytes + (grown - capacity) * sizeof(T), "decoded radials"));
    list.reserve(grown);
    list.push_back(std::move(value));
    return Ok{};
}

Result<DecodedRecord> decompress_and_decode(const RecordSpan& span, std::vector<std::byte>& scratch,
                                            GridBudget& budget) {
    try {
        auto length = decompress_record_into(span, scratch);
        if (!length) return level2_decode_error(length.error());
        return decode_record(std::span(scratch).first(*length), budget);
    } catch (const std::bad_alloc&) {
        return level2_decode_error(Level2Error::decompression(span.offset, "out of memory while decoding the record"));
    }
}

bool holds_anything(const DecodedRecord& record) {
    return !record.radials.empty() || record.vcp || record.volume_block || record.rda_status;
}

// The records of one window that hold anything, in record order. The
// budget's charge after a window does not hang on the order its items ran
// in, so only a window that met a refusal runs again in order.
Result<std::vector<DecodedRecord>> decode_window(std::span<const RecordSpan> window, ScratchBuffers& scratch,
                                                 GridBudget& budget) {
    const std::vector<std::size_t> starts = record_run_starts(window);
    auto items = run_charging_step(budget, [&] {
        // Items start in file order: the largest records (of the first,
        // super-resolution sweeps) come early anyway, and starting them all
        // at once would grow every worker's buffer to the largest size early
        // and raise the peak.
        const auto item = [&](std::size_t k) -> Result<std::vector<DecodedRecord>> {
            std::vector<DecodedRecord> kept;
            auto lease = scratch.borrow();
            for (std::size_t i = starts[k]; i < starts[k + 1]; ++i) {
                VORLAN_TRY_ASSIGN(record, decompress_and_decode(window[i], lease.buffer(), budget));
                if (holds_anything(record)) kept.push_back(std::move(record));
            }
            return kept;
        };
        return pool::map_index<std::vector<DecodedRecord>, RadarError>(starts.size() - 1, item);
    });
    if (!items) return std::move(items).error();
    std::vector<DecodedRecord> records;
    for (auto& kept : *items)
        for (DecodedRecord& record : kept) records.push_back(std::move(record));
    return records;
}

}  // namespace

Result<DecodedRecord> decode_record(std::span<const std::byte> stream, GridBudget& budget) {
    DecodedRecord record;
    std::optional<RadarError> refused;
    const auto keep = [&](Radial radial) {
        const std::uint64_t gates = gate_bytes(radial);
        auto charged = append_charged(record.radials, std::move(radial), gates, budget);
        if (!charged) {
            refused = std::move(charged).error();
            return false;
        }
        return true;
    };
    // Messages are taken one at a time: a record of many small radials never
    // holds its walk beside its radials.
    auto walked = walk_messages(stream, [&](ParsedMessage&& message) {
        if (const auto* legacy = std::get_if<Msg1Radial>(&message.body)) return keep(radial_from_msg1(*legacy));
        if (const auto* digital = std::get_if<Msg31Radial>(&message.body)) {
            if (!record.volume_block && digital->volume_block) record.volume_block = site_constants(*digital);
            return keep(radial_from_msg31(*digital));
        }
        if (auto* status = std::get_if<RdaStatus>(&message.body)) {
            if (!record.rda_status) record.rda_status = std::move(*status);
        } else if (auto* vcp = std::get_if<VcpMessage>(&message.body)) {
            if (!record.vcp) record.vcp = std::move(*vcp);
        }
        return true;
    });
    if (refused) return std::move(*refused);
    if (!walked) return level2_decode_error(walked.error());
    return record;
}

Result<void> merge_record(DecodedRecords& records, DecodedRecord record, GridBudget& budget) {
    if (!record.radials.empty()) VORLAN_TRY(append_charged(records.radials, std::move(record.radials), 0, budget));
    if (!records.vcp && record.vcp) records.vcp = std::move(record.vcp);
    if (!records.volume_block && record.volume_block) records.volume_block = record.volume_block;
    if (!records.rda_status && record.rda_status) records.rda_status = std::move(record.rda_status);
    return Ok{};
}

Result<DecodedRecords> decode_records_parallel(std::span<const std::byte> buffer, GridBudget& budget) {
    DecodedRecords records;
    ScratchBuffers scratch;
    VORLAN_TRY(for_each_record_window(buffer, [&](std::span<const RecordSpan> window) -> Result<void> {
        VORLAN_TRY_ASSIGN(decoded, decode_window(window, scratch, budget));
        for (DecodedRecord& record : decoded) VORLAN_TRY(merge_record(records, std::move(record), budget));
        return Ok{};
    }));
    return records;
}

}  // namespace vorlan::nexrad
