// decode_archive: framing, parallel record decoding, merging in record order,
// pattern synthesis when no MSG_5 came, and the sweep split.
#include "volume.hpp"

#include "../../../attributes.hpp"
#include "../../common/built_sweep_bytes.hpp"
#include "framing.hpp"
#include "record.hpp"
#include "sweep_split.hpp"
#include "vcp_synthesis.hpp"

namespace vorlan::nexrad {
namespace {

// What the split keeps of each sweep beside its radials' list (each radial
// is moved into that list, charged as sizeof(Radial) with the budget never
// crediting the record's list it leaves), kept by a scan as by a read: the
// sweep, its list's heap block and its plan entry; the volume's name, fixed
// angle, attributes and time range of it; and the least heap block of its
// radial's gate words, charged their size only.
constexpr std::uint64_t DECODED_SWEEP_BYTES =
    sizeof(DecodedSweep) + backends::common::HEAP_BLOCK_BYTES + 2 * sizeof(std::size_t) + sizeof(std::string) +
    sizeof(double) + sizeof(NexradSweepAttrs) + sizeof(SweepTimeRange) + backends::common::HEAP_BLOCK_BYTES;

// Charges what the sweep split and the metadata will keep, before either runs.
Result<void> charge_split(std::span<const std::vector<Radial>> radials, GridBudget& budget) {
    std::uint64_t count = 0;
    for (const std::vector<Radial>& part : radials) count += part.size();
    return budget.charge_bytes(sweep_count(radials) * DECODED_SWEEP_BYTES + count * sizeof(Radial), "decoded sweeps");
}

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
    VORLAN_TRY(charge_split(records.radials, budget));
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
