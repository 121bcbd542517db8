// The word stream of a sweep's rays: 16-bit little-endian words running
// through the payloads of consecutive 6144-byte raw data records, each
// record's 12-byte header stepped over, and its run-length codes.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "backends/sigmet/product_header.hpp"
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

    std::span<const std::byte> file() const noexcept { return file_; }
    std::uint64_t position() const noexcept { return position_; }
    // True at the end of the file and at a record of another sweep.
    bool at_end() const noexcept { return position_ >= end_; }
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
    Result<std::uint16_t> read_record_u16() {
        if (position_ + 2 > record_end_) return read_across_record();
        const std::uint16_t word = load(position_);
        pass_words(1);
        return word;
    }

    // Reads `count` words as that many read_record_u16 calls would, handing
    // them over in runs that lie in one record: take(bytes, n) with the
    // little-endian bytes of n words. Fails where the first failing call would.
    template <class Take>
    Result<void> read_words(std::size_t count, Take&& take) {
        while (count > 0) {
            if (position_ + 2 > record_end_) {
                VORLAN_TRY(read_across_record());
                take(file_.data() + last_word_end_ - 2, std::size_t{1});
                --count;
                continue;
            }
            const std::size_t n = std::min(count, static_cast<std::size_t>((record_end_ - position_) / 2));
            take(file_.data() + position_, n);
            pass_words(n);
            count -= n;
        }
        return Ok{};
    }

    // Starts loading the file's lines up to two kilobytes ahead of the
    // position once a quarter of them has not been asked for. The pool's
    // workers read a large file in, so that its lines lie in their caches,
    // which the processor's own prefetching fetches too late: asked for ahead,
    // a 3.7 MB sweep was walked in 0.5-0.6 ms instead of 0.9-1.0 on 8 workers.
    void prefetch_ahead() noexcept {
        if (position_ + PREFETCH_BYTES < prefetched_end_ + PREFETCH_BYTES / 4) return;
        prefetch_more();
    }

    // Word i of a run handed over by read_words.
    static std::uint16_t word_at(const std::byte* bytes, std::size_t i) noexcept {
        // A plain load on a little-endian machine, so that loops over words vectorise.
        std::uint16_t word;
        std::memcpy(&word, bytes + 2 * i, sizeof word);
        if constexpr (std::endian::native == std::endian::big) word = static_cast<std::uint16_t>(word >> 8 | word << 8);
        return word;
    }

private:
    static constexpr std::uint64_t PREFETCH_BYTES = 2048;

    std::uint16_t load(std::uint64_t at) const noexcept { return word_at(file_.data() + at, 0); }
    void prefetch_more() noexcept;
    // Moves past `n` words that lie before record_end_; at a record
    // boundary the next record is entered at once.
    void pass_words(std::size_t n) noexcept {
        position_ += 2 * n;
        last_word_end_ = position_;
        if (position_ == record_end_) after_record_end();
    }
    // Out of line: the word at a record header, a cut record header or the
    // end of the words.
    Result<std::uint16_t> read_across_record();
    void after_record_end() noexcept;
    // At a record boundary before the end: steps over this sweep's record
    // header, or ends the words at another sweep's record; false, without
    // moving, for a header cut by the end of the file.
    bool enter_record() noexcept;
    // The end of the words that can be read without looking at a record
    // header: the next boundary or the end; the position itself at a boundary.
    void find_record_end() noexcept;

    std::span<const std::byte> file_;
    std::uint64_t position_;
    std::uint64_t end_;
    std::uint64_t record_end_ = 0;
    std::uint64_t last_word_end_;
    std::int32_t sweep_number_;
    bool reached_other_sweep_ = false;
    std::uint64_t prefetched_end_ = 0;
};

// The sweep number of the record at `record`, whose header lies inside `file`.
inline std::int16_t sweep_number_at(std::span<const std::byte> file, std::uint64_t record) noexcept {
    return static_cast<std::int16_t>(RecordWords::word_at(file.data() + record + RECORD_SWEEP_NUMBER, 0));
}

// How a ray's run-length codes came out, as far as they were read.
struct ExpandedRay {
    bool empty = true;        // its first code word ended it
    bool zeros_only = true;   // every code word before the end was 0
};

// Expands one ray from the words at `words` into a ray buffer of
// `buffer_words` words that starts all zero: a literal run (bit 15) copies
// the next count words (low 15 bits; those past the buffer's end are read
// and dropped), a zero run only advances the write position, word 1 ends
// the ray. The words that land in the buffer go to take(first_position,
// bytes, n); `ray` tells what the codes read so far were, also when the
// expansion fails. MalformedRecord "RLE decode wrote {} past end of {}-word ray
// buffer" when the write position ends more than 64 words past the end;
// "unexpected EOF reading u16" from the words. Always inlined: a copy out
// of line, calling its `take`, costs the walk 3 to 4% more instructions.
template <class Take>
[[gnu::always_inline]] inline Result<void> expand_ray(RecordWords& words, std::size_t buffer_words, ExpandedRay& ray,
                                                      Take&& take) {
    // A zero run may overshoot the ray buffer by this many words before the
    // ray counts as corrupt.
    constexpr std::size_t OVERSHOOT_WORDS = 64;
    constexpr std::uint16_t END_OF_RAY = 1;
    ray = ExpandedRay{};
    words.prefetch_ahead();
    std::size_t write_position = 0;
    while (true) {
        VORLAN_TRY_ASSIGN(code, words.read_record_u16());
        if (code == END_OF_RAY) return Ok{};
        ray.empty = false;
        ray.zeros_only = ray.zeros_only && code == 0;
        const std::size_t count = code & 0x7FFFu;
        if ((code & 0x8000u) != 0) {
            VORLAN_TRY(words.read_words(count, [&](const std::byte* bytes, std::size_t n) {
                if (write_position < buffer_words) take(write_position, bytes, std::min(n, buffer_words - write_position));
                write_position += n;
            }));
        } else {
            write_position += count;
        }
        if (write_position > buffer_words + OVERSHOOT_WORDS)
            return RadarError::malformed_record(words.position(), "RLE decode wrote " +
                                                                      std::to_string(write_position - buffer_words) +
                                                                      " past end of " + std::to_string(buffer_words) +
                                                                      "-word ray buffer");
    }
}

}  // namespace vorlan::sigmet
