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

// What the split keeps of each sweep beside its radials (each moved into a
// list sized exactly), kept by a scan as by a read: the sweep in the
// volume's list and its list's heap block; the volume's name, fixed angle,
// attributes and time range of it.
constexpr std::uint64_t DECODED_SWEEP_BYTES = sizeof(DecodedSweep) + backends::common::HEAP_BLOCK_BYTES +
                                              sizeof(std::string) + sizeof(double) + sizeof(NexradSweepAttrs) +
                                              sizeof(SweepTimeRange);

// Charges what the sweep split and the metadata will keep, before either runs.
Result<void> charge_split(std::span<const PlannedSweep> plan, GridBudget& budget) {
    std::uint64_t radials = 0;
    for (const PlannedSweep& sweep : plan) radials += sweep.radials;
    return budget.charge_bytes(plan.size() * DECODED_SWEEP_BYTES + radials * sizeof(Radial), "decoded sweeps");
}

Result<DecodedRecords> decode_buffer(std::span<const std::byte> buffer, GridBudget& budget) {
    if (!is_uncompressed_stream(buffer)) return decode_records_parallel(buffer, budget);
    VORLAN_TRY_ASSIGN(record, decode_record(buffer.subspan(VOLUME_HEADER_BYTES), budget));
    DecodedRecords records(budget);
    merge_record(records, std::move(record));
    return records;
}

Result<DecodedVolume, Level2Error> assemble(DecodedRecords records, std::span<const PlannedSweep> plan,
                                            GridBudget& budget) {
    DecodedVolume volume{};
    if (!records.vcp) {
        if (records.radials.empty()) return Level2Error::missing_vcp();
        records.vcp = synthesise_vcp(records.radials, budget);
    }
    volume.vcp = std::move(*records.vcp);
    volume.volume_block = records.volume_block;
    volume.rda_status = std::move(records.rda_status);
    volume.sweeps = split_sweeps(records.radials, plan);
    return volume;
}

}  // namespace

Result<DecodedVolume> decode_archive(std::span<const std::byte> buffer, GridBudget& budget) {
    return refusals_as_errors([&]() -> Result<DecodedVolume> {
        VORLAN_TRY_ASSIGN(records, decode_buffer(buffer, budget));
        const auto plan = plan_sweeps(records.radials, budget);
        VORLAN_TRY(charge_split(plan, budget));
        auto volume = assemble(std::move(records), plan, budget);
        if (!volume) return level2_decode_error(volume.error());
        volume.value().header_station = header_station(buffer);
        volume.value().header_time = header_time(buffer);
        return std::move(volume).value();
    });
}

Result<DecodedVolume> decode_archive(std::span<const std::byte> buffer) {
    GridBudget budget(RADAR_GRID_BOUND, buffer.size());
    return decode_archive(buffer, budget);
}

}  // namespace vorlan::nexrad
