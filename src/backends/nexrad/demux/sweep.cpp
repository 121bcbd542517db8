// Sweep spans: records decoded on the worker pool and placed into the output
// in record order as soon as every record before them is, so that a record
// keeps nothing once placed and the span is refused at the same record on
// any number of workers.
#include "sweep.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>
#include <optional>

#include "../../../util/grid_budget.hpp"
#include "../decode/framing.hpp"
#include "record.hpp"
#include "records_in_order.hpp"

namespace vorlan::nexrad::demux {
namespace {

// What the records decoded ahead of the one placed next may hold, whatever
// the number of workers. A record past it only checks its rows, and is
// decoded again once its place is known (a real sweep's records take a few
// megabytes together).
constexpr std::uint64_t ROOM_FOR_ROWS_AHEAD = std::uint64_t{64} << 20;

// What sorting keeps per radial: its azimuth, and its place in the order.
constexpr std::uint64_t SORT_BYTES_PER_RADIAL = sizeof(float) + sizeof(std::size_t);

template <class Out>
void copy_rows_as(Grid<Out>& output, std::size_t first_row, const OutputWords& words) {
    const auto& rows = words.as<Out>();
    if (rows.size() != 0) std::memcpy(output.row(first_row), rows.data(), rows.size() * sizeof(Out));
}

// Output row k becomes what row order[k] was, in place, one row of scratch.
template <class Out>
void permute_rows_as(Grid<Out>& output, std::vector<std::size_t>& order) {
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

void permute_rows(OutputWords& output, std::vector<std::size_t>& order) {
    if (output.width() == 8) {
        permute_rows_as(output.as<std::uint8_t>(), order);
    } else {
        permute_rows_as(output.as<std::uint16_t>(), order);
    }
}

// The output and what has gone into it, record by record in record order.
class SpanRows {
public:
    SpanRows(const MomentRequest& request, bool sort_by_azimuth, std::uint64_t input_bytes)
        : request_(request), sort_(sort_by_azimuth), budget_(RADAR_GRID_BOUND, input_bytes) {}

    // Places one decoded record after those placed before, failing as a
    // record-by-record decode on one thread would fail there. `redecode`
    // gives the record again with its rows, when they had no room before.
    template <class Redecode>
    Result<void> place(RecordRows&& record, Redecode&& redecode) {
        const std::uint64_t count = record.radial_count;
        radials_ += count;
        if (radials_ > request_.rows) return too_many_radials(radials_, request_.rows);
        if (record.unwritable) return std::move(*record.unwritable);
        if (count == 0) return Ok{};
        note_encoding(record.encoding);
        // Rows of radials without the moment are fill rows already.
        if (!record.encoding.present && !sort_) {
            placed_ += count;
            return Ok{};
        }
        if (!record.words) {
            VORLAN_TRY_ASSIGN(again, redecode());
            if (again.unwritable) return std::move(*again.unwritable);
            record = std::move(again);
        }
        VORLAN_TRY(allocate_output());
        if (sort_) {
            VORLAN_TRY(budget_.charge_bytes(count * SORT_BYTES_PER_RADIAL, "radial azimuths"));
            azimuths_.insert(azimuths_.end(), record.azimuths.begin(), record.azimuths.end());
        }
        if (output_->width() == 8) {
            copy_rows_as(output_->as<std::uint8_t>(), placed_, *record.words);
        } else {
            copy_rows_as(output_->as<std::uint16_t>(), placed_, *record.words);
        }
        placed_ += count;
        return Ok{};
    }

    // What the span keeps besides its output is charged here.
    GridBudget& budget() noexcept { return budget_; }

    // The output once every record is placed.
    Result<OutputWords> finish() {
        if (mixed_) return std::move(*mixed_);
        VORLAN_TRY(allocate_output());
        if (sort_ && azimuths_.size() > 1) {
            auto order = argsort_by_azimuth(azimuths_);
            std::vector<float>().swap(azimuths_);
            permute_rows(*output_, order);
        }
        return std::move(*output_);
    }

private:
    // Only once a record has rows, so that a span refused before holds none.
    Result<void> allocate_output() {
        if (output_) return Ok{};
        VORLAN_TRY_ASSIGN(output, alloc_output(request_.output_width, request_.rows, request_.gates,
                                               request_.fill_value));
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
    GridBudget budget_;
    std::uint64_t radials_ = 0;
    std::size_t placed_ = 0;
    std::optional<OutputWords> output_;
    std::vector<float> azimuths_;
    std::optional<SourceEncoding> reference_;
    std::optional<RadarError> mixed_;
};

// One uncompressed message stream, written into the output as it is walked.
Result<OutputWords> decode_stream(const MomentRequest& request, bool sort_by_azimuth, std::uint64_t input_bytes,
                                  std::span<const std::byte> stream) {
    VORLAN_TRY_ASSIGN(output, alloc_output(request.output_width, request.rows, request.gates, request.fill_value));
    GridBudget budget(RADAR_GRID_BOUND, input_bytes);
    std::vector<float> azimuths;
    std::optional<RadarError> refused;
    const auto keep_azimuth = [&](float azimuth) {
        if (auto charged = budget.charge_bytes(SORT_BYTES_PER_RADIAL, "radial azimuths"); !charged) {
            refused = std::move(charged).error();
            return false;
        }
        azimuths.push_back(azimuth);
        return true;
    };
    VORLAN_TRY(write_stream_rows(output, request, stream,
                                 sort_by_azimuth ? std::function<bool(float)>(keep_azimuth) : nullptr));
    if (refused) return std::move(*refused);
    if (azimuths.size() > 1) {
        auto order = argsort_by_azimuth(azimuths);
        permute_rows(output, order);
    }
    return output;
}

}  // namespace

std::vector<std::size_t> argsort_by_azimuth(std::span<const float> azimuths) {
    std::vector<std::size_t> order(azimuths.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return !std::isnan(azimuths[x]) && (std::isnan(azimuths[y]) || azimuths[x] < azimuths[y]);
    });
    return order;
}

Result<OutputWords> decode_sweep_moment(const MomentRequest& request, bool sort_by_azimuth,
                                        std::span<const std::byte> span) {
    if (is_uncompressed_stream(span))
        return decode_stream(request, sort_by_azimuth, span.size(), span.subspan(VOLUME_HEADER_BYTES));
    std::atomic<std::uint64_t> rows_ahead{0};
    const std::function<bool(std::uint64_t)> room_ahead = [&](std::uint64_t bytes) {
        if (rows_ahead.fetch_add(bytes) + bytes <= ROOM_FOR_ROWS_AHEAD) return true;
        rows_ahead.fetch_sub(bytes);
        return false;
    };
    const auto decode = [&](std::span<const std::byte> stream) {
        return demux_record(request, sort_by_azimuth, stream, room_ahead);
    };
    // Once a record's place is known its rows always have room: it is the
    // only one decoded then.
    std::vector<std::byte> again;
    const auto decode_again = [&](const RecordSpan& record) -> Result<RecordRows> {
        VORLAN_TRY_ASSIGN(stream, inflate_record(record, again));
        return demux_record(request, sort_by_azimuth, stream, [](std::uint64_t) { return true; });
    };
    SpanRows rows(request, sort_by_azimuth, span.size());
    const auto place = [&](const RecordSpan& record, Result<RecordRows>&& decoded) -> Result<void> {
        if (!decoded) return std::move(decoded).error();
        rows_ahead.fetch_sub(decoded->held_bytes);
        return rows.place(std::move(decoded).value(), [&] { return decode_again(record); });
    };
    VORLAN_TRY(for_each_record_in_order<RecordRows>(span, decode, place));
    return rows.finish();
}

}  // namespace vorlan::nexrad::demux
