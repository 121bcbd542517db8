// Record-spanning word reads and run-length expansion.
#include "backends/sigmet/record_words.hpp"

#include <algorithm>
#include <string>

#include "backends/sigmet/fields.hpp"
#include "backends/sigmet/product_header.hpp"

namespace vorlan::sigmet {
namespace {

// A zero run may overshoot the ray buffer by this many words before the ray
// counts as corrupt.
constexpr std::size_t OVERSHOOT_WORDS = 64;

}  // namespace

RecordWords::RecordWords(std::span<const std::byte> file, std::uint64_t start, std::int32_t sweep_number) noexcept
    : file_(file), cursor_(file), last_word_end_(start), sweep_number_(sweep_number) {
    (void)cursor_.skip(std::min<std::uint64_t>(start, file.size()));
}

bool RecordWords::enter_record() {
    if (cursor_.remaining() < RECORD_HEADER_BYTES) return false;
    const auto number = field_at<std::int16_t>(cursor_, RECORD_SWEEP_NUMBER);
    if (number != 0 && number != sweep_number_) {
        // The words stop here, as at the end of the file.
        const std::uint64_t boundary = position();
        cursor_ = ByteCursor(file_.first(static_cast<std::size_t>(boundary)));
        (void)cursor_.skip(boundary);
        reached_other_sweep_ = true;
        return true;
    }
    (void)cursor_.skip(RECORD_HEADER_BYTES);
    return true;
}

Result<std::uint16_t> RecordWords::read_record_u16() {
    if (!at_end() && position() % RECORD_BYTES == 0 && !enter_record())
        return RadarError::malformed_record(position(), "unexpected EOF reading u16");
    auto word = cursor_.read_le<std::uint16_t>();
    if (!word) return RadarError::malformed_record(position(), "unexpected EOF reading u16");
    last_word_end_ = position();
    if (!at_end() && position() % RECORD_BYTES == 0 && !enter_record()) (void)cursor_.skip(cursor_.remaining());
    return *word;
}

Result<void> decode_rle_code(RecordWords& words, std::span<std::uint16_t> ray, std::size_t& write_position,
                             bool literal, std::uint16_t count) {
    if (literal) {
        for (std::uint16_t i = 0; i < count; ++i) {
            VORLAN_TRY_ASSIGN(word, words.read_record_u16());
            if (write_position < ray.size()) ray[write_position] = word;
            ++write_position;
        }
    } else {
        write_position += count;
    }
    if (write_position > ray.size() + OVERSHOOT_WORDS)
        return RadarError::malformed_record(words.position(), "RLE decode wrote " +
                                                                  std::to_string(write_position - ray.size()) +
                                                                  " past end of " + std::to_string(ray.size()) +
                                                                  "-word ray buffer");
    return Ok{};
}

}  // namespace vorlan::sigmet
