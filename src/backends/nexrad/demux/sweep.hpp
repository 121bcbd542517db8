// One moment of a sweep-sized span of LDM records, decoded record by record
// on the worker pool and stitched into one caller-shaped array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "../../../errors.hpp"
#include "output_words.hpp"
#include "request.hpp"

namespace vorlan::nexrad::demux {

// rows x gates words: the span's MSG_31 radials in record order (or stably
// by azimuth), then fill rows. Decode, Unsupported or MomentEncoding error,
// the first a record-by-record decode meets; DataConversion when what its
// records inflate to, or what it keeps beside the output (the lists, the
// rows decoded ahead), would pass the radar formats' bound for the span's
// size, refused as on one worker. The output is counted to the call's
// budget as the caller's own. Blocks the calling thread while the pool
// works; touches no Python object.
Result<OutputWords> decode_sweep_moment(const MomentRequest& request, bool sort_by_azimuth,
                                        std::span<const std::byte> span);

// A key for radial number `arrival` (below 2^32) at `azimuth_deg`: keys
// sort as integers in the stable order by azimuth ascending, NaNs last in
// arrival order, no wrap-around.
std::uint64_t azimuth_order_key(float azimuth_deg, std::uint64_t arrival);

// Sorts `keys` (of azimuth_order_key) in place, taking no memory, and leaves
// in each place the arrival of the radial that goes there.
void argsort_by_azimuth(std::span<std::uint64_t> keys);

}  // namespace vorlan::nexrad::demux
