// Runs one per-record step over every LDM record of a span: decompressed and
// handled on the worker pool, results in record order.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "../../../errors.hpp"
#include "../../../util/pool.hpp"
#include "../decode/decompress.hpp"
#include "../decode/framing.hpp"

namespace vorlan::nexrad::demux {

// A worker keeps its decompression buffer across records (fresh buffers cost
// page faults that do not scale over cores) unless it grew past this.
inline constexpr std::size_t KEPT_STREAM_BYTES = std::size_t{16} << 20;

// per_record(stream) -> Result<T> for each decompressed record of `span`, in
// parallel, results in record order; the first error stored wins and stops
// new records. A span that is one uncompressed stream is handed over whole
// (after its volume header), on the calling thread. Framing and
// decompression errors come back as Decode. Each record's decompressed bytes
// are reused for the worker's next record once its step returns, so results
// must not view them.
template <class T, class PerRecord>
Result<std::vector<T>> map_span_records(std::span<const std::byte> span, PerRecord&& per_record) {
    if (is_uncompressed_stream(span)) {
        auto only = per_record(span.subspan(VOLUME_HEADER_BYTES));
        if (!only) return std::move(only).error();
        std::vector<T> results;
        results.push_back(std::move(only).value());
        return results;
    }
    auto records = split_ldm_records(span);
    if (!records) return level2_decode_error(records.error());
    return pool::map_index<T, RadarError>(records->size(), [&](std::size_t i) -> Result<T> {
        thread_local std::vector<std::byte> stream;
        auto length = decompress_record_into((*records)[i], stream);
        auto result = length ? per_record(std::span<const std::byte>(stream).first(*length))
                             : Result<T>(level2_decode_error(length.error()));
        if (stream.size() > KEPT_STREAM_BYTES) stream = {};
        return result;
    });
}

}  // namespace vorlan::nexrad::demux
