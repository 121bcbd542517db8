// decode_archive: framing, parallel record decoding, merging in record order,
// pattern synthesis when no MSG_5 came, and the sweep split.
#include "volume.hpp"

#include "framing.hpp"
#include "record.hpp"
#include "sweep_split.hpp"
#include "vcp_synthesis.hpp"

namespace vorlan::nexrad {
namespace {

Result<DecodedRecords> decode_buffer(std::span<const std::byte> buffer, GridBudget& budget) {
    if (!is_uncompressed_stream(buffer)) return decode_records_parallel(buffer, budget);
    VORLAN_TRY_ASSIGN(record, decode_record(buffer.subspan(VOLUME_HEADER_BYTES), budget));
    DecodedRecords records;
    VORLAN_TRY(merge_record(records, std::move(record), budget));
    return records;
}

Result<DecodedVolume, Level2Error> assemble(DecodedRecords records) {
    DecodedVolume volume{};
    if (!records.vcp) {
        if (records.radials.empty()) return Level2Error::missing_vcp();
        records.vcp = synthesise_vcp(records.radials);
    }
    volume.vcp = std::move(*records.vcp);
    volume.volume_block = records.volume_block;
    volume.rda_status = std::move(records.rda_status);
    volume.sweeps = split_sweeps(records.radials);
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
