// Runs one per-record step over the LDM records of a span on the worker
// pool, each record's outcome handed on in record order.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "../../../errors.hpp"
#include "../../../util/pool.hpp"
#include "../../../util/scratch_buffers.hpp"
#include "../decode/decompress.hpp"
#include "../decode/framing.hpp"
#include "../decode/record_runs.hpp"

namespace vorlan::nexrad::demux {

// Runs decoded ahead of the next one handed on, whatever the number of
// workers, so that what waits is bounded: enough that a lane held up (by a
// large record, or by a loaded machine) leaves the others work.
inline constexpr std::size_t RUNS_AHEAD = 64;

// `record` inflated into `buffer`: its message stream, which lives as long
// as the buffer is not reused; a failure as Decode.
inline Result<std::span<const std::byte>> inflate_record(const RecordSpan& record, std::vector<std::byte>& buffer) {
    auto length = decompress_record_into(record, buffer);
    if (!length) return level2_decode_error(length.error());
    return std::span<const std::byte>(buffer).first(*length);
}

// per_record(stream) -> Result<T> for each LDM record of `span`, inflated, on
// the workers, and hand_on(record, Result<T>&&) -> Result<void> for each in
// record order, one at a time. A span cut short fails before any record is
// decoded; the first failed hand_on ends the step with its failure, which is
// thus met at the same record on any number of workers; no record is decoded
// after one that failed to inflate or in per_record. The stream is reused
// once per_record returns. Records are walked a window at a time, so that
// nothing grows with their number.
template <class T, class PerRecord, class HandOn>
Result<void> for_each_record_in_order(std::span<const std::byte> span, PerRecord&& per_record, HandOn&& hand_on) {
    auto walk = LdmRecordWalk::start(span);
    if (!walk) return level2_decode_error(walk.error());
    if (auto framed = check_ldm_framing(*walk); !framed) return level2_decode_error(framed.error());
    ScratchBuffers scratch;
    std::vector<RecordSpan> window;
    while (true) {
        if (auto next = next_record_window(*walk, window); !next) return level2_decode_error(next.error());
        if (window.empty()) return Ok{};
        const std::vector<std::size_t> starts = record_run_starts(window);
        const auto decode_run = [&](std::size_t run) {
            std::vector<Result<T>> outcomes;
            outcomes.reserve(starts[run + 1] - starts[run]);
            auto lease = scratch.borrow();
            for (std::size_t i = starts[run]; i < starts[run + 1]; ++i) {
                auto stream = inflate_record(window[i], lease.buffer());
                outcomes.push_back(stream ? per_record(*stream) : Result<T>(std::move(stream).error()));
                if (!outcomes.back()) break;
            }
            return outcomes;
        };
        const auto hand_on_run = [&](std::size_t run, std::vector<Result<T>>&& outcomes) -> Result<void> {
            for (std::size_t k = 0; k < outcomes.size(); ++k)
                VORLAN_TRY(hand_on(window[starts[run] + k], std::move(outcomes[k])));
            return Ok{};
        };
        const auto ends_failing = [](const std::vector<Result<T>>& outcomes) { return !outcomes.back(); };
        VORLAN_TRY((pool::compute_and_commit_in_order<std::vector<Result<T>>, RadarError>(
            starts.size() - 1, RUNS_AHEAD, decode_run, ends_failing, hand_on_run)));
    }
}

}  // namespace vorlan::nexrad::demux
