// Sweep spans: records in parallel, then one check of the radial budget and
// the encodings, then one copy of every row into the output.
#include "sweep.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "span_records.hpp"

namespace vorlan::nexrad::demux {
namespace {

template <class Out>
void blit_rows_as(Grid<Out>& output, const std::vector<RecordRows>& records, std::span<const std::size_t> order) {
    const std::size_t gates = output.columns();
    if (order.empty()) {
        std::size_t row = 0;
        for (const auto& record : records) {
            const auto& words = record.words.as<Out>();
            if (words.size() != 0) std::memcpy(output.row(row), words.data(), words.size() * sizeof(Out));
            row += record.radial_count;
        }
        return;
    }
    std::vector<const Out*> stitched;
    stitched.reserve(order.size());
    for (const auto& record : records)
        for (std::size_t r = 0; r < record.radial_count; ++r) stitched.push_back(record.words.as<Out>().row(r));
    for (std::size_t k = 0; k < order.size(); ++k) std::memcpy(output.row(k), stitched[order[k]], gates * sizeof(Out));
}

// Without a target every record carrying the moment must share one encoding.
Result<void> check_one_encoding(const MomentRequest& request, const std::vector<RecordRows>& records) {
    if (request.target) return Ok{};
    const SourceEncoding* reference = nullptr;
    for (const auto& record : records) {
        if (!record.encoding.present) continue;
        if (reference == nullptr) {
            reference = &record.encoding;
        } else if (!same_encoding(*reference, record.encoding)) {
            return RadarError::moment_encoding(mixed_encodings_text(request.kind, *reference, record.encoding));
        }
    }
    return Ok{};
}

}  // namespace

Result<std::vector<RecordRows>> demux_records_parallel(std::span<const std::byte> span, const MomentRequest& request,
                                                       bool sort_by_azimuth,
                                                       std::atomic<std::uint64_t>& shared_count) {
    const auto demux = [&](std::span<const std::byte> stream) {
        return demux_record(request, sort_by_azimuth, shared_count, stream);
    };
    // Past request.rows, which record is refused, and with what count, follows
    // the order the records were counted in: the records are counted again in
    // order then.
    const std::uint64_t counted_before = shared_count.load();
    return pool::run_bounded_step([&] { return map_span_records<RecordRows>(span, demux); },
                                  [&] { return shared_count.load() > request.rows; },
                                  [&] { shared_count = counted_before; });
}

void blit_rows(OutputWords& output, const std::vector<RecordRows>& records, std::span<const std::size_t> order) {
    for (const auto& record : records)
        if (record.words.width() != output.width())
            throw InternalFault("internal error: entered unreachable code: blit_rows across mismatched output widths");
    if (output.width() == 8) {
        blit_rows_as(output.as<std::uint8_t>(), records, order);
    } else {
        blit_rows_as(output.as<std::uint16_t>(), records, order);
    }
}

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
    std::atomic<std::uint64_t> shared_count{0};
    VORLAN_TRY_ASSIGN(records, demux_records_parallel(span, request, sort_by_azimuth, shared_count));
    std::uint64_t radials = 0;
    for (const auto& record : records) radials += record.radial_count;
    if (radials > request.rows) return too_many_radials(radials, request.rows);
    VORLAN_TRY(check_one_encoding(request, records));
    VORLAN_TRY_ASSIGN(output, alloc_output(request.output_width, request.rows, request.gates, request.fill_value));
    std::vector<std::size_t> order;
    if (sort_by_azimuth && radials > 1) {
        std::vector<float> azimuths;
        azimuths.reserve(radials);
        for (const auto& record : records) azimuths.insert(azimuths.end(), record.azimuths.begin(), record.azimuths.end());
        order = argsort_by_azimuth(azimuths);
    }
    blit_rows(output, records, order);
    return output;
}

}  // namespace vorlan::nexrad::demux
