// Runs one per-record step over every LDM record of a span: decompressed and
// handled on the worker pool, results in record order.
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

namespace vorlan::nexrad::demux {

// per_record(stream) -> Result<T> for each decompressed record of `span`, in
// parallel, results in record order; a failure stops new records, and the
// one returned is that of the first record that failed, as on one worker. A
// span that is one uncompressed stream is handed over whole (after its
// volume header), on the calling thread. Framing and decompression errors
// come back as Decode. Each record's decompressed bytes are reused for a
// later record once its step returns, so results must not view them.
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
    ScratchBuffers scratch;
    return pool::map_index<T, RadarError>(records->size(), [&](std::size_t i) -> Result<T> {
        auto lease = scratch.borrow();
        auto length = decompress_record_into((*records)[i], lease.buffer());
        return length ? per_record(std::span<const std::byte>(lease.buffer()).first(*length))
                      : Result<T>(level2_decode_error(length.error()));
    });
}

}  // namespace vorlan::nexrad::demux
