// The word stream of a sweep's rays: 16-bit little-endian words running
// through the payloads of consecutive 6144-byte raw data records, each
// record's 12-byte header stepped over, and its run-length codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "backends/common/byte_cursor.hpp"
#include "errors.hpp"

namespace vorlan::sigmet {

// Every raw data record opens with a header of this length; its signed
// 16-bit sweep number (1-based; 0 belongs to any sweep) lies at offset 2.
inline constexpr std::uint64_t RECORD_HEADER_BYTES = 12;
inline constexpr std::uint64_t RECORD_SWEEP_NUMBER = 2;

class RecordWords {
public:
    // Words of sweep `sweep_number` (1-based) from absolute offset `start` of
    // `file` (the whole buffer: record boundaries are multiples of 6144
    // counted from its first byte).
    RecordWords(std::span<const std::byte> file, std::uint64_t start, std::int32_t sweep_number) noexcept;

    std::uint64_t position() const noexcept { return cursor_.offset(); }
    // True at the end of the file and at a record of another sweep.
    bool at_end() const noexcept { return cursor_.remaining() == 0; }
    // The words ended at a record whose sweep number is neither 0 nor this
    // sweep's: the sweep wrote fewer rays than it has slots.
    bool reached_other_sweep() const noexcept { return reached_other_sweep_; }
    // Where the last word read ended, before any record header passed at
    // once after it; the start when no word has been read.
    std::uint64_t last_word_end() const noexcept { return last_word_end_; }

    // The next word. A record header at the position is stepped over first,
    // and one that starts right after the word is stepped over at once; a
    // record of another sweep ends the words there instead. MalformedRecord
    // "unexpected EOF reading u16" at the position when no word is left (or
    // the record header there is cut short).
    Result<std::uint16_t> read_record_u16();

private:
    // At a record boundary before the end: steps over this sweep's record
    // header, or ends the words at another sweep's record; false, without
    // moving, for a header cut by the end of the file.
    bool enter_record();

    std::span<const std::byte> file_;
    ByteCursor cursor_;
    std::uint64_t last_word_end_;
    std::int32_t sweep_number_;
    bool reached_other_sweep_ = false;
};

// Applies code word `count` (low 15 bits) with `literal` (bit 15) to `ray`
// at `write_position`: a literal run copies the next count words (those past
// the end of `ray` are read and dropped), a zero run only advances the
// position. MalformedRecord "RLE decode wrote {} past end of {}-word ray
// buffer" when the position ends more than 64 words past the end.
Result<void> decode_rle_code(RecordWords& words, std::span<std::uint16_t> ray, std::size_t& write_position,
                             bool literal, std::uint16_t count);

}  // namespace vorlan::sigmet
