// decode_archive: framing, parallel record decoding, merging in record order,
// pattern synthesis when no MSG_5 came, and the sweep split.
#include "volume.hpp"

#include "framing.hpp"
#include "record.hpp"
#include "sweep_split.hpp"
#include "vcp_synthesis.hpp"

namespace vorlan::nexrad {
namespace {

Result<std::vector<DecodedRecord>> decode_buffer(std::span<const std::byte> buffer, GridBudget& budget) {
    if (is_uncompressed_stream(buffer)) {
        VORLAN_TRY_ASSIGN(record, decode_record(buffer.subspan(VOLUME_HEADER_BYTES), budget));
        std::vector<DecodedRecord> records;
        records.push_back(std::move(record));
        return records;
    }
    auto spans = split_ldm_records(buffer);
    if (!spans) return level2_decode_error(spans.error());
    return decode_records_parallel(*spans, budget);
}

Result<DecodedVolume, Level2Error> assemble(std::vector<DecodedRecord> records) {
    std::optional<VcpMessage> vcp;
    DecodedVolume volume{};
    std::vector<std::vector<Radial>> radials;
    radials.reserve(records.size());
    bool any_radial = false;
    for (DecodedRecord& record : records) {
        any_radial = any_radial || !record.radials.empty();
        radials.push_back(std::move(record.radials));
        if (!vcp && record.vcp) vcp = std::move(record.vcp);
        if (!volume.volume_block && record.volume_block) volume.volume_block = record.volume_block;
        if (!volume.rda_status && record.rda_status) volume.rda_status = record.rda_status;
    }
    if (!vcp) {
        if (!any_radial) return Level2Error::missing_vcp();
        vcp = synthesise_vcp(radials);
    }
    volume.vcp = std::move(*vcp);
    volume.sweeps = split_sweeps(radials);
    return volume;
}

}  // namespace

Result<DecodedVolume> decode_archive(std::span<const std::byte> buffer, GridBudget& budget) {
    VORLAN_TRY_ASSIGN(records, decode_buffer(buffer, budget));
    auto volume = assemble(std::move(records));
    if (!volume) return level2_decode_error(volume.error());
    volume.value().header_station = header_station(buffer);
    volume.value().header_time = header_time(buffer);
    return std::move(volume).value();
}

Result<DecodedVolume> decode_archive(std::span<const std::byte> buffer) {
    GridBudget budget(RADAR_GRID_BOUND, buffer.size());
    return decode_archive(buffer, budget);
}

}  // namespace vorlan::nexrad
