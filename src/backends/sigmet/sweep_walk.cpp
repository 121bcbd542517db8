// The walk of one sweep: a slot per ray position, its data types delivered.
#include "backends/sigmet/sweep_walk.hpp"

#include <algorithm>
#include <vector>

#include "backends/sigmet/data_header.hpp"
#include "backends/sigmet/data_types.hpp"
#include "backends/sigmet/ray_positions.hpp"
#include "backends/sigmet/record_words.hpp"
#include "backends/sigmet/room_ahead.hpp"

namespace vorlan::sigmet {
namespace {

// Slots of a sweep whose first data header is missing.
constexpr std::size_t DEFAULT_SLOTS = 360;

// The sweep's list of known data types, one entry per type, and for each
// data header the index of its type's entry (none for an unknown type).
std::vector<std::optional<std::size_t>> add_data_types(RawSweep& sweep, std::span<const DataHeader> headers,
                                                       GridBudget& budget) {
    std::vector<std::optional<std::size_t>> entry_of_header;
    sweep.data_types.reserve(headers.size());
    for (const DataHeader& header : headers) {
        const DataTypeInfo* info = find_data_type(header.data_type);
        if (info == nullptr) {
            entry_of_header.emplace_back();
            continue;
        }
        const auto same = [&](const DataTypeRays& rays) { return rays.code == info->code; };
        auto found = std::find_if(sweep.data_types.begin(), sweep.data_types.end(), same);
        if (found == sweep.data_types.end()) {
            sweep.data_types.emplace_back(info->code, budget);
            found = sweep.data_types.end() - 1;
        }
        entry_of_header.emplace_back(static_cast<std::size_t>(found - sweep.data_types.begin()));
    }
    return entry_of_header;
}

// The ray `ray` of a data type delivered at `slot`, past every slot it had a
// ray at before. A later delivery at the same slot replaces the earlier.
void deliver(DataTypeRays& type, std::size_t slot, const CodedRay& ray, std::size_t first_room) {
    type.delivered = true;
    if (slot < type.rays.size()) {
        type.rays[slot] = ray;
        return;
    }
    if (ray.content == RayContent::Coded) put_at(type.rays, slot, ray, first_room);
}

}  // namespace

Result<WalkedSweep> walk_sweep(std::span<const std::byte> file, const SweepWalkSetup& setup, std::uint32_t k,
                               std::uint64_t record, GridBudget& budget) {
    const auto number = static_cast<std::int32_t>(k) + 1;
    // A record header cut by the end of the file ends the walk as the end does.
    if (record + RECORD_HEADER_BYTES > file.size()) return WalkedSweep{};
    const std::int16_t first_number = sweep_number_at(file, record);
    if (first_number != 0 && first_number != number) return WalkedSweep{};

    VORLAN_TRY_ASSIGN(headers, read_data_headers(file, record, setup.data_types.size()));
    RawSweep sweep(budget);
    sweep.index = k;
    sweep.slot_count = DEFAULT_SLOTS;
    if (!headers.empty()) {
        sweep.start_time = headers.front().start_time;
        sweep.fixed_angle_deg = headers.front().fixed_angle_deg;
        sweep.slot_count = slot_count(headers.front());
    }
    const auto entry_of_header = add_data_types(sweep, headers, budget);
    const FirstRoom room = room_for_own_records(file, record, number, sweep.slot_count, headers);

    // Where the rays written are counted, a position left empty in every
    // data type is not one of them and takes no slot.
    const bool counted = !headers.empty() && counts_rays_written(headers.front());
    PositionDecoder decoder(setup.bin_count, budget);
    RecordWords words(file, record + RECORD_HEADER_BYTES + DATA_HEADER_BYTES * headers.size(), number);
    RunList runs(sweep.literal_runs, room.runs);
    PositionRays position;
    std::size_t runs_taken = 0;
    for (std::size_t slot = 0; slot < sweep.slot_count;) {
        prefetch_runs_ahead(sweep.literal_runs, runs_taken);
        VORLAN_TRY(decoder.decode_position(words, headers, position, runs));
        // No ray: the words have ended (at the end of the file, its zero
        // padding or another sweep's record) or no header reads any, so no
        // later position has one either and the slots left stay empty.
        if (position.outcome == RayPosition::NothingRead) break;
        if (counted && position.outcome == RayPosition::Empty) continue;
        // The slots before it without a ray are kept only once a ray follows them.
        if (position.outcome == RayPosition::Written) put_at(sweep.rays, slot, position.geometry, room.positions);
        for (std::size_t t = 0; t < headers.size(); ++t)
            if (entry_of_header[t] && position.by_header[t].content != RayContent::Absent)
                deliver(sweep.data_types[*entry_of_header[t]], slot, position.by_header[t], room.positions);
        ++slot;
    }
    if (counted) decoder.skip_empty_positions(words, headers);
    record = (words.last_word_end() + RECORD_BYTES - 1) / RECORD_BYTES * RECORD_BYTES;
    // Records left that carry this sweep's number are its own, not the next sweep's.
    while (record + RECORD_HEADER_BYTES <= file.size() && sweep_number_at(file, record) == number) record += RECORD_BYTES;
    return WalkedSweep{std::move(sweep), record};
}

}  // namespace vorlan::sigmet
