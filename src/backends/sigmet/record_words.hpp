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

class RecordWords {
public:
    // Words from absolute offset `start` of `file` (the whole buffer: record
    // boundaries are multiples of 6144 counted from its first byte).
    RecordWords(std::span<const std::byte> file, std::uint64_t start) noexcept;

    std::uint64_t position() const noexcept { return cursor_.offset(); }
    bool at_end() const noexcept { return cursor_.remaining() == 0; }
    // Where the last word read ended, before any record header passed at
    // once after it; the start when no word has been read.
    std::uint64_t last_word_end() const noexcept { return last_word_end_; }

    // The next word. A record header at the position is stepped over first,
    // and one that starts right after the word is stepped over at once.
    // MalformedRecord "unexpected EOF reading u16" at the position when fewer
    // than 2 bytes remain (or the record header there is cut short).
    Result<std::uint16_t> read_record_u16();

private:
    ByteCursor cursor_;
    std::uint64_t last_word_end_;
};

// Applies code word `count` (low 15 bits) with `literal` (bit 15) to `ray`
// at `write_position`: a literal run copies the next count words (those past
// the end of `ray` are read and dropped), a zero run only advances the
// position. MalformedRecord "RLE decode wrote {} past end of {}-word ray
// buffer" when the position ends more than 64 words past the end.
Result<void> decode_rle_code(RecordWords& words, std::span<std::uint16_t> ray, std::size_t& write_position,
                             bool literal, std::uint16_t count);

}  // namespace vorlan::sigmet
