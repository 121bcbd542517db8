// One moment of a sweep-sized span of LDM records, decoded record by record
// on the worker pool and stitched into one caller-shaped array.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "../../../errors.hpp"
#include "output_words.hpp"
#include "record.hpp"
#include "request.hpp"

namespace vorlan::nexrad::demux {

// rows x gates words: the span's MSG_31 radials in record order (or stably
// by azimuth), then fill rows. Decode, Unsupported or MomentEncoding error.
// Blocks the calling thread while the pool works; touches no Python object.
Result<OutputWords> decode_sweep_moment(const MomentRequest& request, bool sort_by_azimuth,
                                        std::span<const std::byte> span);

// demux_record for every record of the span, in record order, counting into
// `shared_count`; fails as the records would in record order on one worker.
Result<std::vector<RecordRows>> demux_records_parallel(std::span<const std::byte> span, const MomentRequest& request,
                                                       bool sort_by_azimuth,
                                                       std::atomic<std::uint64_t>& shared_count);

// Copies the records' rows into `output` from row 0 on: record after record,
// or, when `order` is not empty, output row k from stitched row order[k].
// A record of another word width than `output` is a broken invariant.
void blit_rows(OutputWords& output, const std::vector<RecordRows>& records, std::span<const std::size_t> order);

// The stable permutation ordering `azimuths` ascending, NaNs last in arrival
// order; no wrap-around.
std::vector<std::size_t> argsort_by_azimuth(std::span<const float> azimuths);

}  // namespace vorlan::nexrad::demux
