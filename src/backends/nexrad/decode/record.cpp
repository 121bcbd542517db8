// Message streams to decoded records: records walked a window at a time,
// merged in record order, runs of tiny ones sharing a pool item.
#include "record.hpp"

#include <algorithm>
#include <new>
#include <optional>

#include "../../../util/charging_step.hpp"
#include "../../../util/pool.hpp"
#include "../../../util/scratch_buffers.hpp"
#include "../../common/built_sweep_bytes.hpp"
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

// What a kept record holds beside its lists, charged before it is kept: each
// moment's gate words, in the heap block they take.
std::uint64_t gate_bytes(const Radial& radial) {
    std::uint64_t bytes = 0;
    for (const auto& moment : radial.moments)
        if (moment) bytes += backends::common::heap_block_bytes(moment->data.size());
    return bytes;
}

Result<DecodedRecord> decompress_and_decode(const RecordSpan& span, std::vector<std::byte>& scratch,
                                            GridBudget& budget) {
    try {
        auto length = decompress_record_into(span, scratch, budget);
        if (!length) return level2_decode_error(length.error());
        return decode_record(std::span(scratch).first(*length), budget);
    } catch (const std::bad_alloc&) {
        return level2_decode_error(Level2Error::decompression(span.offset, "out of memory while decoding the record"));
    }
}

bool holds_anything(const DecodedRecord& record) {
    return !record.radials.empty() || record.vcp || record.volume_block || record.rda_status;
}

// The pattern's cuts: all a record that holds only a pattern keeps.
std::uint64_t pattern_bytes(const DecodedRecord& record) {
    return record.vcp ? record.vcp->cuts.capacity() * sizeof(ElevationCut) : 0;
}

// The records of a run that hold anything, in record order.
Result<ChargedVector<DecodedRecord>> decode_run(std::span<const RecordSpan> run, ScratchBuffers& scratch,
                                                GridBudget& budget) {
    return refusals_as_errors([&]() -> Result<ChargedVector<DecodedRecord>> {
        auto kept = charged_vector<DecodedRecord>(budget, "decoded records");
        auto lease = scratch.borrow();
        for (const RecordSpan& span : run) {
            VORLAN_TRY_ASSIGN(record, decompress_and_decode(span, lease.buffer(), budget));
            if (!holds_anything(record)) continue;
            VORLAN_TRY(budget.charge_bytes(pattern_bytes(record), "decoded records"));
            kept.push_back(std::move(record));
        }
        return kept;
    });
}

// The records of one window that hold anything, merged into `records` in
// record order. What a run of records charges hangs on its records alone
// (not on which buffer they inflate into), so a refused window costs about
// what its parallel run cost.
Result<void> decode_window(std::span<const RecordSpan> window, DecodedRecords& records, GridBudget& budget) {
    const std::vector<std::size_t> starts = record_run_starts(window);
    // Items start in file order: the largest records (of the first,
    // super-resolution sweeps) come early anyway, and starting them all at
    // once would grow every worker's buffer to the largest size early and
    // raise the peak.
    auto runs = map_charging_items<ChargedVector<DecodedRecord>, ScratchBuffers>(
        budget, starts.size() - 1, [&](std::size_t k, ScratchBuffers& scratch) {
            return decode_run(window.subspan(starts[k], starts[k + 1] - starts[k]), scratch, budget);
        });
    if (!runs) return std::move(runs).error();
    return refusals_as_errors([&]() -> Result<void> {
        for (auto& run : *runs)
            for (DecodedRecord& record : run) merge_record(records, std::move(record));
        return Ok{};
    });
}

}  // namespace

Result<DecodedRecord> decode_record(std::span<const std::byte> stream, GridBudget& budget) {
    return refusals_as_errors([&]() -> Result<DecodedRecord> {
        DecodedRecord record(budget);
        std::optional<RadarError> refused;
        const auto keep = [&](Radial radial) {
            if (auto charged = budget.charge_bytes(gate_bytes(radial), "decoded radials"); !charged) {
                refused = std::move(charged).error();
                return false;
            }
            record.radials.push_back(std::move(radial));
            return true;
        };
        // Messages are taken one at a time: a record of many small radials
        // never holds its walk beside its radials.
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
    });
}

void merge_record(DecodedRecords& records, DecodedRecord record) {
    if (!record.radials.empty()) records.radials.push_back(std::move(record.radials));
    if (!records.vcp && record.vcp) records.vcp = std::move(record.vcp);
    if (!records.volume_block && record.volume_block) records.volume_block = record.volume_block;
    if (!records.rda_status && record.rda_status) records.rda_status = std::move(record.rda_status);
}

Result<DecodedRecords> decode_records_parallel(std::span<const std::byte> buffer, GridBudget& budget) {
    DecodedRecords records(budget);
    VORLAN_TRY(for_each_record_window(
        buffer, [&](std::span<const RecordSpan> window) { return decode_window(window, records, budget); }));
    return records;
}

}  // namespace vorlan::nexrad
