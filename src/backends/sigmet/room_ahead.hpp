// Room made ahead in the lists a sweep's walk keeps, and their cache lines
// asked for ahead. Each growth step of a list is a fresh allocation whose
// pages fault in: half of the walk of a one-sweep volume where the lists
// grew from nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "backends/sigmet/data_header.hpp"
#include "backends/sigmet/raw_sweeps.hpp"
#include "util/charged_allocator.hpp"
#include "util/prefetch.hpp"

namespace vorlan::sigmet {

// The room a sweep's lists are given at first.
struct FirstRoom {
    std::size_t runs = 0;
    std::size_t positions = 0;
};

// For no more than the sweep's own records hold: the record at `record` and
// those right after it that carry the sweep's number `number` (real writers
// give it to every record of a sweep). No two sweeps share them, so the room
// adds up to a bounded multiple of the file, however many sweeps.
FirstRoom room_for_own_records(std::span<const std::byte> file, std::uint64_t record, std::int32_t number,
                               std::size_t slot_count, std::span<const DataHeader> headers);

// Grows `list` to room for `count` elements: `first_room` at first, then
// twice its room at each step. Out of line: it runs a few times a sweep.
template <class T>
[[gnu::noinline]] void make_room(ChargedVector<T>& list, std::size_t count, std::size_t first_room) {
    list.reserve(std::max(count, list.capacity() == 0 ? first_room : 2 * list.capacity()));
}

// Puts `item` at `slot` of `list`, at or past its end, the slots before it
// T{}, its room grown as make_room grows it.
// Inlined: it runs at every ray of every data type.
template <class T>
[[gnu::always_inline]] inline void put_at(ChargedVector<T>& list, std::size_t slot, const T& item,
                                          std::size_t first_room) {
    if (slot >= list.capacity()) make_room(list, slot + 1, first_room);
    if (slot > list.size()) list.resize(slot);
    list.push_back(item);
}

// How far past the last literal run their lines are asked for.
inline constexpr std::size_t PREFETCHED_LITERAL_RUNS = 128;

// Asks for the lines of the runs up to PREFETCHED_LITERAL_RUNS past the
// last, from `taken` on, and moves `taken` past them. The runs mostly land
// in memory that the last read's workers read, whose lines are otherwise
// taken back one at a time: a 3.7 MB sweep's walk took 0.8-0.95 ms on 8
// workers instead of 0.5-0.6.
inline void prefetch_runs_ahead(const ChargedVector<LiteralRun>& runs, std::size_t& taken) noexcept {
    constexpr std::size_t RUNS_PER_LINE = 64 / sizeof(LiteralRun);
    const std::size_t ahead = std::min(runs.size() + PREFETCHED_LITERAL_RUNS, runs.capacity());
    for (; taken < ahead; taken += RUNS_PER_LINE) prefetch_for_write(runs.data() + taken);
}

}  // namespace vorlan::sigmet
