// The sweeps a SIGMET RAW file's data records number, and those of them that
// are complete, counted apart from the reader's sweep walk, so that a walk
// that loses a sweep, or fails on sweeps it should read, is seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vorlan::fuzz {

struct RecordSweeps {
    // Sweep numbers 1, 2, ... in the order their first data records come, up
    // to the task's sweep count, until a record of another number than 0,
    // the current sweep's or the next one's; 0 when the headers do not parse.
    std::size_t numbered = 0;
    // The leading sweeps that are complete: sweep 1 opens the raw data, and
    // each sweep's records (its own number or 0) run on to the first record
    // of the next one, numbered so, or to the end of the file. Complete means
    // every data header lies in the first record with a valid time and the
    // first counts rays per 360 degrees; the words hold at least one ray and
    // nothing but whole rays (ended, within the ray buffer's overshoot) up to
    // zeros that run to the end of the records or a ray the next sweep's
    // record cuts short (the end of the file cutting one is a fault of the
    // file); no more positions than the
    // header's slots (rays written where counted, rays per 360 otherwise);
    // and every record after the one the last ray ends in carries the sweep's
    // own number, since a 0 there would start the next sweep.
    std::size_t complete = 0;
    // Where the records of the last complete sweep end: the first record of
    // another sweep, or the end of the file.
    std::uint64_t complete_end = 0;
};

RecordSweeps sweeps_in_records(std::span<const std::byte> file);

}  // namespace vorlan::fuzz
