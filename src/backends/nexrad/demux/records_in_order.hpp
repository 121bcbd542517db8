// Runs one per-record step over the LDM records of a span on the worker
// pool, each record's outcome handed on in record order.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "../../../errors.hpp"
#include "../../../util/grid_budget.hpp"
#include "../../../util/pool.hpp"
#include "../../../util/scratch_buffers.hpp"
#include "../decode/decompress.hpp"
#include "../decode/framing.hpp"

namespace vorlan::nexrad::demux {

// A span may hold millions of records of a few bytes each (an empty bzip2
// stream takes 14), and handing a record to a worker costs more than
// decoding one of them: the workers take such records in runs. A payload
// this short holds no bzip2 block (the smallest takes 37 bytes with its
// stream), so a run inflates to nothing; any other record, which may inflate
// to megabytes, is a run of its own.
inline constexpr std::size_t BLOCKLESS_PAYLOAD_BYTES = 32;
inline constexpr std::size_t RUN_RECORDS = 256;
// Runs decoded ahead of the next one handed on, whatever the number of
// workers, so that what waits is bounded: enough that a lane held up (by a
// large record, or by a loaded machine) leaves the others work.
inline constexpr std::size_t RUNS_AHEAD = 64;

// The first record of each run, then records.size().
inline std::vector<std::size_t> record_run_starts(std::span<const RecordSpan> records) {
    std::vector<std::size_t> starts;
    bool in_run = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const bool blockless = records[i].payload.size() < BLOCKLESS_PAYLOAD_BYTES;
        if (!(in_run && blockless && i - starts.back() < RUN_RECORDS)) starts.push_back(i);
        in_run = blockless;
    }
    starts.push_back(records.size());
    return starts;
}

// Record i of `records` inflated into `buffer`: its message stream, which
// lives as long as the buffer is not reused; a failure as Decode.
inline Result<std::span<const std::byte>> inflate_record(std::span<const RecordSpan> records, std::size_t i,
                                                         std::vector<std::byte>& buffer) {
    auto length = decompress_record_into(records[i], buffer);
    if (!length) return level2_decode_error(length.error());
    return std::span<const std::byte>(buffer).first(*length);
}

// per_record(i, stream) -> Result<T> for each record i, inflated, on the
// workers, and hand_on(i, Result<T>&&) -> Result<void> for each in record
// order, one at a time. The first failed hand_on ends the step with its
// failure, which is thus met at the same record on any number of workers;
// no record is decoded after one that failed to inflate or in per_record.
// The stream is reused once per_record returns. The list of runs, which
// grows with the records, is charged to `budget` before any is decoded.
template <class T, class PerRecord, class HandOn>
Result<void> for_each_record_in_order(std::span<const RecordSpan> records, GridBudget& budget,
                                      PerRecord&& per_record, HandOn&& hand_on) {
    const std::vector<std::size_t> starts = record_run_starts(records);
    VORLAN_TRY(budget.charge_bytes(starts.size() * sizeof(std::size_t), "record runs"));
    ScratchBuffers scratch;
    const auto decode_run = [&](std::size_t run) {
        std::vector<Result<T>> outcomes;
        outcomes.reserve(starts[run + 1] - starts[run]);
        auto lease = scratch.borrow();
        for (std::size_t i = starts[run]; i < starts[run + 1]; ++i) {
            auto stream = inflate_record(records, i, lease.buffer());
            outcomes.push_back(stream ? per_record(i, *stream) : Result<T>(std::move(stream).error()));
            if (!outcomes.back()) break;
        }
        return outcomes;
    };
    const auto hand_on_run = [&](std::size_t run, std::vector<Result<T>>&& outcomes) -> Result<void> {
        for (std::size_t k = 0; k < outcomes.size(); ++k) VORLAN_TRY(hand_on(starts[run] + k, std::move(outcomes[k])));
        return Ok{};
    };
    const auto ends_failing = [](const std::vector<Result<T>>& outcomes) { return !outcomes.back(); };
    return pool::compute_and_commit_in_order<std::vector<Result<T>>, RadarError>(starts.size() - 1, RUNS_AHEAD,
                                                                                 decode_run, ends_failing, hand_on_run);
}

}  // namespace vorlan::nexrad::demux
