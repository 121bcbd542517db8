// Runs one per-record step over the LDM records of a span on the worker
// pool, each record's outcome committed in record order.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "../../../errors.hpp"
#include "../../../util/charged_allocator.hpp"
#include "../../../util/grid_budget.hpp"
#include "../../../util/pool.hpp"
#include "../../../util/scratch_buffers.hpp"
#include "../decode/decompress.hpp"
#include "../decode/framing.hpp"
#include "../decode/record_runs.hpp"
#include "../decode/record_windows.hpp"

namespace vorlan::nexrad::demux {

// Runs of records decoded ahead of the next one committed, whatever the
// number of workers, so that what waits is bounded: enough that a lane held
// up (by a large record, or by a loaded machine) leaves the others work.
inline constexpr std::size_t RECORD_RUNS_AHEAD = 64;

// `record` inflated into `buffer`: its message stream, which lives as long
// as the buffer is not reused; a failure as Decode.
template <class Buffer>
Result<std::span<const std::byte>> inflate_record(const RecordSpan& record, Buffer& buffer) {
    auto length = decompress_record_into(record, buffer);
    if (!length) return level2_decode_error(length.error());
    return std::span<const std::byte>(buffer).first(*length);
}

// per_record(stream) -> Result<T> for each LDM record of `span`, inflated, on
// the workers, once what it inflated to is charged to `budget` (so that the
// work a span costs is bounded by what it may hold), and commit(record,
// Result<T>&&) -> Result<void> for each in record order, one at a time. A
// span cut short fails before any record is decoded; the first failed
// commit ends the step with its failure; no record is decoded after one
// that failed to inflate or in per_record. The stream is reused once
// per_record returns; the inflate buffers are charged to `budget` as they
// grow. The workers charge in the order they take records, so a caller runs
// this as a charging step (run_charging_step), refused as on one worker.
// Records are walked a window at a time, so that nothing grows with their
// number.
template <class T, class PerRecord, class Commit>
Result<void> for_each_record_in_order(std::span<const std::byte> span, GridBudget& budget, PerRecord&& per_record,
                                      Commit&& commit) {
    ChargedScratchBuffers scratch(charged_vector<std::byte>(budget, "decompressed record buffer"));
    // What a record inflates to is charged before it is walked, so that a
    // span of records inflating to megabytes is refused before it walks them.
    const auto decode_record = [&](const RecordSpan& record, ChargedVector<std::byte>& buffer) -> Result<T> {
        VORLAN_TRY_ASSIGN(stream, inflate_record(record, buffer));
        VORLAN_TRY(budget.charge_bytes(stream.size(), "decompressed record"));
        return per_record(stream);
    };
    return for_each_record_window(span, [&](std::span<const RecordSpan> window) -> Result<void> {
        // A run holds at most RUN_RECORDS outcomes and RECORD_RUNS_AHEAD runs
        // wait: bounded whatever the input, and made again for every run, so
        // not charged (a charge is never given back).
        using Outcomes = std::vector<Result<T>>;
        const std::vector<std::size_t> starts = record_run_starts(window);
        const auto decode_run = [&](std::size_t run) {
            Outcomes outcomes;
            outcomes.reserve(starts[run + 1] - starts[run]);
            auto lease = scratch.borrow();
            for (std::size_t i = starts[run]; i < starts[run + 1]; ++i) {
                outcomes.push_back(decode_record(window[i], lease.buffer()));
                if (!outcomes.back()) break;
            }
            return outcomes;
        };
        const auto commit_run = [&](std::size_t run, Outcomes&& outcomes) -> Result<void> {
            for (std::size_t k = 0; k < outcomes.size(); ++k)
                VORLAN_TRY(commit(window[starts[run] + k], std::move(outcomes[k])));
            return Ok{};
        };
        const auto ends_failing = [](const Outcomes& outcomes) { return !outcomes.back(); };
        return pool::compute_and_commit_in_order<Outcomes, RadarError>(starts.size() - 1, RECORD_RUNS_AHEAD,
                                                                        decode_run, ends_failing, commit_run);
    });
}

}  // namespace vorlan::nexrad::demux
