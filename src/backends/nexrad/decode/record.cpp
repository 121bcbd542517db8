// Message streams to decoded records, one record per pool item.
#include "record.hpp"

#include <new>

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

Result<DecodedRecord, Level2Error> decompress_and_decode(const RecordSpan& span, ScratchBuffers& scratch) {
    try {
        auto lease = scratch.borrow();
        auto length = decompress_record_into(span, lease.buffer());
        return length ? decode_record(std::span(lease.buffer()).first(*length))
                      : Result<DecodedRecord, Level2Error>(std::move(length).error());
    } catch (const std::bad_alloc&) {
        return Level2Error::decompression(span.offset, "out of memory while decoding the record");
    }
}

}  // namespace

Result<DecodedRecord, Level2Error> decode_record(std::span<const std::byte> stream) {
    VORLAN_TRY_ASSIGN(messages, parse_messages(stream));
    DecodedRecord record;
    for (const ParsedMessage& message : messages) {
        if (const auto* legacy = std::get_if<Msg1Radial>(&message.body)) {
            record.radials.push_back(radial_from_msg1(*legacy));
        } else if (const auto* digital = std::get_if<Msg31Radial>(&message.body)) {
            record.radials.push_back(radial_from_msg31(*digital));
            if (!record.volume_block && digital->volume_block) record.volume_block = site_constants(*digital);
        } else if (const auto* status = std::get_if<RdaStatus>(&message.body)) {
            if (!record.rda_status) record.rda_status = *status;
        } else if (const auto* vcp = std::get_if<VcpMessage>(&message.body)) {
            if (!record.vcp) record.vcp = *vcp;
        }
    }
    return record;
}

Result<std::vector<DecodedRecord>, Level2Error> decode_records_parallel(std::span<const RecordSpan> spans) {
    ScratchBuffers scratch;
    // Records start in file order: the largest (of the first, super-resolution
    // sweeps) come early anyway, and starting them all at once would grow every
    // worker's buffer to the largest size early and raise the peak.
    return pool::map_index<DecodedRecord, Level2Error>(
        spans.size(), [&](std::size_t i) { return decompress_and_decode(spans[i], scratch); });
}

}  // namespace vorlan::nexrad
