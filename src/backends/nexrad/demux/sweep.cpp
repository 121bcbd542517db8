// Sweep spans: records decoded on the worker pool and committed into the
// output in record order as soon as every record before them is, so that a
// record keeps nothing once committed and the span is refused at the same
// record on any number of workers.
#include "sweep.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include "../../../util/charged_allocator.hpp"
#include "../../../util/charging_step.hpp"
#include "../../../util/grid_budget.hpp"
#include "../decode/framing.hpp"
#include "record.hpp"
#include "records_in_order.hpp"

namespace vorlan::nexrad::demux {
namespace {

// What the records decoded ahead of the one committed next may hold, whatever
// the number of workers. A record past it only checks its rows, and is
// decoded again once its place is known (a real sweep's records take a few
// megabytes together).
constexpr std::uint64_t ROOM_FOR_ROWS_AHEAD = std::uint64_t{64} << 20;

constexpr std::uint64_t ARRIVAL_BITS = 0xFFFFFFFFu;

// Output row k becomes what row order[k] was, in place, one row of scratch.
template <class Out>
void permute_rows_as(Grid<Out>& output, std::span<std::uint64_t> order) {
    const std::size_t gates = output.columns();
    std::vector<Out> held(gates);
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        std::memcpy(held.data(), output.row(start), gates * sizeof(Out));
        std::size_t at = start;
        while (order[at] != start) {
            const std::size_t from = order[at];
            std::memcpy(output.row(at), output.row(from), gates * sizeof(Out));
            order[at] = at;
            at = from;
        }
        std::memcpy(output.row(at), held.data(), gates * sizeof(Out));
        order[at] = at;
    }
}

// The output rows sorted by the keys of their radials, `keys` used up.
void sort_rows_by_azimuth(OutputWords& output, ChargedVector<std::uint64_t>& keys) {
    if (keys.size() < 2) return;
    argsort_by_azimuth(keys);
    output.visit([&](auto& grid) { permute_rows_as(grid, keys); });
}

// The output and what has gone into it, record by record in record order.
class SpanRows {
public:
    SpanRows(const MomentRequest& request, bool sort_by_azimuth, GridBudget& budget)
        : request_(request), sort_(sort_by_azimuth), budget_(budget),
          keys_(charged_vector<std::uint64_t>(budget, "radial azimuths")) {}

    // Commits one decoded record after those committed before, failing as a
    // record-by-record decode on one thread would fail there. `redecode`
    // gives the record again with its rows, when they had no room before.
    template <class Redecode>
    Result<void> commit(RecordRows&& record, Redecode&& redecode) {
        const std::uint64_t count = record.radial_count;
        radials_ += count;
        if (radials_ > request_.rows) return too_many_radials(radials_, request_.rows);
        if (record.unwritable) return std::move(*record.unwritable);
        if (count == 0) return Ok{};
        note_encoding(record.encoding);
        // Rows of radials without the moment are fill rows already.
        if (!record.encoding.present && !sort_) {
            committed_ += count;
            return Ok{};
        }
        if (!record.words) {
            VORLAN_TRY_ASSIGN(again, redecode());
            if (again.unwritable) return std::move(*again.unwritable);
            record = std::move(again);
        }
        VORLAN_TRY(allocate_output());
        if (sort_)
            for (std::size_t i = 0; i < count; ++i)
                keys_.push_back(azimuth_order_key(record.azimuths[i], committed_ + i));
        output_->copy_rows_from(committed_, *record.words);
        committed_ += count;
        return Ok{};
    }

    // The output once every record is committed.
    Result<OutputWords> finish() {
        if (mixed_) return std::move(*mixed_);
        VORLAN_TRY(allocate_output());
        sort_rows_by_azimuth(*output_, keys_);
        return std::move(*output_);
    }

private:
    // Only once a record has rows, so that a span refused before holds none.
    Result<void> allocate_output() {
        if (output_) return Ok{};
        VORLAN_TRY_ASSIGN(output, alloc_requested_output(request_, budget_));
        output_ = std::move(output);
        return Ok{};
    }

    // Without a target every record carrying the moment must share one
    // encoding; a mismatch fails the span only once every record has passed.
    void note_encoding(const SourceEncoding& encoding) {
        if (request_.target || !encoding.present || mixed_) return;
        if (!reference_) {
            reference_ = encoding;
        } else if (!same_encoding(*reference_, encoding)) {
            mixed_ = RadarError::moment_encoding(mixed_encodings_text(request_.kind, *reference_, encoding));
        }
    }

    const MomentRequest& request_;
    const bool sort_;
    GridBudget& budget_;
    std::uint64_t radials_ = 0;
    std::size_t committed_ = 0;
    std::optional<OutputWords> output_;
    ChargedVector<std::uint64_t> keys_;
    std::optional<SourceEncoding> reference_;
    std::optional<RadarError> mixed_;
};

// One uncompressed message stream, written into the output as it is walked.
Result<OutputWords> decode_stream(const MomentRequest& request, bool sort_by_azimuth, std::span<const std::byte> stream,
                                  GridBudget& budget) {
    VORLAN_TRY_ASSIGN(output, alloc_requested_output(request, budget));
    auto keys = charged_vector<std::uint64_t>(budget, "radial azimuths");
    const auto keep_azimuth = [&](float azimuth) { keys.push_back(azimuth_order_key(azimuth, keys.size())); };
    VORLAN_TRY(write_stream_rows(output, request, stream,
                                 sort_by_azimuth ? std::function<void(float)>(keep_azimuth) : nullptr));
    sort_rows_by_azimuth(output, keys);
    return output;
}

// The records of a span, decoded on the workers and committed in order.
Result<OutputWords> decode_records(const MomentRequest& request, bool sort_by_azimuth, std::span<const std::byte> span,
                                   GridBudget& budget) {
    std::atomic<std::uint64_t> rows_ahead{0};
    const std::function<bool(std::uint64_t)> room_ahead = [&](std::uint64_t bytes) {
        if (rows_ahead.fetch_add(bytes) + bytes <= ROOM_FOR_ROWS_AHEAD) return true;
        rows_ahead.fetch_sub(bytes);
        return false;
    };
    const auto decode = [&](std::span<const std::byte> stream) {
        return demux_record(request, sort_by_azimuth, stream, budget, room_ahead);
    };
    // Once a record's place is known its rows always have room: it is the
    // only one decoded then.
    auto again = charged_vector<std::byte>(budget, "decompressed record buffer");
    const auto decode_again = [&](const RecordSpan& record) -> Result<RecordRows> {
        VORLAN_TRY_ASSIGN(stream, inflate_record(record, again));
        return demux_record(request, sort_by_azimuth, stream, budget, [](std::uint64_t) { return true; });
    };
    SpanRows rows(request, sort_by_azimuth, budget);
    const auto commit = [&](const RecordSpan& record, Result<RecordRows>&& decoded) -> Result<void> {
        if (!decoded) return std::move(decoded).error();
        rows_ahead.fetch_sub(decoded->held_bytes);
        return rows.commit(std::move(decoded).value(), [&] { return decode_again(record); });
    };
    VORLAN_TRY(for_each_record_in_order<RecordRows>(span, budget, decode, commit));
    return rows.finish();
}

}  // namespace

std::uint64_t azimuth_order_key(float azimuth_deg, std::uint64_t arrival) {
    // IEEE floats order as integers once negatives are flipped whole and the
    // rest have the sign bit set; -0 sorts as 0 and every NaN last.
    std::uint32_t bits = 0xFFFFFFFFu;
    if (!std::isnan(azimuth_deg)) {
        bits = std::bit_cast<std::uint32_t>(azimuth_deg == 0.0f ? 0.0f : azimuth_deg);
        bits = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
    }
    return (std::uint64_t{bits} << 32) | arrival;
}

void argsort_by_azimuth(std::span<std::uint64_t> keys) {
    std::sort(keys.begin(), keys.end());
    for (std::uint64_t& key : keys) key &= ARRIVAL_BITS;
}

Result<OutputWords> decode_sweep_moment(const MomentRequest& request, bool sort_by_azimuth,
                                        std::span<const std::byte> span) {
    GridBudget budget(RADAR_GRID_BOUND, span.size());
    if (is_uncompressed_stream(span))
        return refusals_as_errors(
            [&] { return decode_stream(request, sort_by_azimuth, span.subspan(VOLUME_HEADER_BYTES), budget); });
    // The workers' buffers and the records decoded ahead are charged in the
    // order the workers take them, so a refused span runs again as on one
    // worker.
    return run_charging_step(budget, [&] {
        return refusals_as_errors([&] { return decode_records(request, sort_by_azimuth, span, budget); });
    });
}

}  // namespace vorlan::nexrad::demux
