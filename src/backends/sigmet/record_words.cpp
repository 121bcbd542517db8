// Record-spanning word reads: the record boundaries, out of line.
#include "backends/sigmet/record_words.hpp"

#include "util/prefetch.hpp"

namespace vorlan::sigmet {

RecordWords::RecordWords(std::span<const std::byte> file, std::uint64_t start, std::int32_t sweep_number) noexcept
    : file_(file), position_(std::min<std::uint64_t>(start, file.size())), end_(file.size()), last_word_end_(start),
      sweep_number_(sweep_number) {
    find_record_end();
}

void RecordWords::find_record_end() noexcept {
    // At a boundary, record_end_ is the position itself, so the next read goes out of line and
    // enters the record header: position 6144 gives 6144, and 6200 gives 12288, or the file end if
    // that comes sooner.
    record_end_ = position_ % RECORD_BYTES == 0 ? position_
                                                : std::min(end_, (position_ / RECORD_BYTES + 1) * RECORD_BYTES);
}

void RecordWords::prefetch_more() noexcept {
    // Only bytes not yet asked for are prefetched, up to 2048 past the position.
    const std::uint64_t from = std::max(prefetched_end_, position_);
    const std::uint64_t to = std::min(end_, position_ + PREFETCH_BYTES);
    if (from < to) prefetch_lines(file_.data() + from, to - from);
    prefetched_end_ = std::max(prefetched_end_, to);
}

bool RecordWords::enter_record() noexcept {
    if (end_ - position_ < RECORD_HEADER_BYTES) return false;
    const auto number = static_cast<std::int16_t>(load(position_ + RECORD_SWEEP_NUMBER));
    // Number 0 belongs to any sweep, so its records continue this one.
    if (number != 0 && number != sweep_number_) {
        // The words stop here, as at the end of the file.
        end_ = position_;
        reached_other_sweep_ = true;
        return true;
    }
    position_ += RECORD_HEADER_BYTES;
    return true;
}

void RecordWords::after_record_end() noexcept {
    // A record header cut by the end of the file ends the words, so at_end holds after it.
    if (!at_end() && position_ % RECORD_BYTES == 0 && !enter_record()) position_ = end_;
    find_record_end();
}

Result<std::uint16_t> RecordWords::read_across_record() {
    if (!at_end() && position_ % RECORD_BYTES == 0 && !enter_record())
        return RadarError::malformed_record(position_, "unexpected EOF reading u16");
    if (end_ - position_ < 2) {
        find_record_end();
        return RadarError::malformed_record(position_, "unexpected EOF reading u16");
    }
    const std::uint16_t word = load(position_);
    position_ += 2;
    last_word_end_ = position_;
    // A header starting right after the word is stepped over now, while last_word_end_ stays
    // before it.
    after_record_end();
    return word;
}

}  // namespace vorlan::sigmet
