// Message streams to decoded records, one record per pool item.
#include "record.hpp"

#include <algorithm>
#include <new>
#include <optional>

#include "../../../util/charging_step.hpp"
#include "../../../util/pool.hpp"
#include "../../../util/scratch_buffers.hpp"
#include "decompress.hpp"
#include "message_walker.hpp"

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

// Keeps `radial` in `radials`, charging its gate words and, when the list
// must grow, the room it grows by (doubled here, so that the charge is what
// the list holds).
Result<void> keep_radial(std::vector<Radial>& radials, Radial radial, GridBudget& budget) {
    std::uint64_t bytes = gate_bytes(radial);
    const std::size_t capacity = radials.capacity();
    const std::size_t grown = radials.size() == capacity ? std::max<std::size_t>(2 * capacity, 1) : capacity;
    bytes += (grown - capacity) * sizeof(Radial);
    VORLAN_TRY(budget.charge_bytes(bytes, "decoded radials"));
    radials.reserve(grown);
    radials.push_back(std::move(radial));
    return Ok{};
}

Result<DecodedRecord> decompress_and_decode(const RecordSpan& span, ScratchBuffers& scratch, GridBudget& budget) {
    try {
        auto lease = scratch.borrow();
        auto length = decompress_record_into(span, lease.buffer());
        if (!length) return level2_decode_error(length.error());
        return decode_record(std::span(lease.buffer()).first(*length), budget);
    } catch (const std::bad_alloc&) {
        return level2_decode_error(Level2Error::decompression(span.offset, "out of memory while decoding the record"));
    }
}

}  // namespace

Result<DecodedRecord> decode_record(std::span<const std::byte> stream, GridBudget& budget) {
    DecodedRecord record;
    std::optional<RadarError> refused;
    const auto keep = [&](Radial radial) {
        auto charged = keep_radial(record.radials, std::move(radial), budget);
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

Result<std::vector<DecodedRecord>> decode_records_parallel(std::span<const RecordSpan> spans, GridBudget& budget) {
    return run_charging_step(budget, [&] {
        ScratchBuffers scratch;
        // Records start in file order: the largest (of the first,
        // super-resolution sweeps) come early anyway, and starting them all at
        // once would grow every worker's buffer to the largest size early and
        // raise the peak.
        return pool::map_index<DecodedRecord, RadarError>(
            spans.size(), [&](std::size_t i) { return decompress_and_decode(spans[i], scratch, budget); });
    });
}

}  // namespace vorlan::nexrad
