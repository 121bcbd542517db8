// One moment of a sweep-sized span of LDM records, decoded record by record
// on the worker pool and stitched into one caller-shaped array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "../../../errors.hpp"
#include "output_words.hpp"
#include "request.hpp"

namespace vorlan::nexrad::demux {

// rows x gates words: the span's MSG_31 radials in record order (or stably
// by azimuth), then fill rows. Decode, Unsupported or MomentEncoding error,
// the first a record-by-record decode meets; DataConversion when sorting
// would keep more per radial than the radar formats' bound for the span's
// size allows. Blocks the calling thread while the pool works; touches no
// Python object.
Result<OutputWords> decode_sweep_moment(const MomentRequest& request, bool sort_by_azimuth,
                                        std::span<const std::byte> span);

// The stable permutation ordering `azimuths` ascending, NaNs last in arrival
// order; no wrap-around.
std::vector<std::size_t> argsort_by_azimuth(std::span<const float> azimuths);

}  // namespace vorlan::nexrad::demux
