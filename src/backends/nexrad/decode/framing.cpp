// LDM framing: a signed 32-bit big-endian control word whose magnitude is the
// payload length, then the payload, back to back.
#include "framing.hpp"

#include <cstring>

namespace vorlan::nexrad {
namespace {

bool starts_with_ar2v(std::span<const std::byte> buffer) noexcept {
    return buffer.size() >= 4 && std::memcmp(buffer.data(), "AR2V", 4) == 0;
}

}  // namespace

bool is_uncompressed_stream(std::span<const std::byte> buffer) noexcept {
    if (buffer.size() < VOLUME_HEADER_BYTES + 4 || !starts_with_ar2v(buffer)) return false;
    for (std::size_t i = VOLUME_HEADER_BYTES; i < VOLUME_HEADER_BYTES + 4; ++i) {
        if (buffer[i] != std::byte{0}) return false;
    }
    return true;
}

Result<std::vector<RecordSpan>, Level2Error> split_ldm_records(std::span<const std::byte> buffer) {
    const std::uint64_t start = starts_with_ar2v(buffer) ? VOLUME_HEADER_BYTES : 0;
    if (buffer.size() < start + 4) return Level2Error::unsupported_record_format();

    ByteCursor cursor(buffer);
    (void)cursor.skip(start);
    std::vector<RecordSpan> spans;
    while (cursor.remaining() >= 4) {
        const std::uint64_t control_offset = cursor.offset();
        const auto control_word = cursor.read_be_unchecked<std::int32_t>();
        // The magnitude as unsigned: the most negative word stands for 2^31.
        const std::uint32_t length =
            control_word < 0 ? 0u - static_cast<std::uint32_t>(control_word) : static_cast<std::uint32_t>(control_word);
        auto payload = cursor.read_bytes(length);
        if (!payload) {
            return Level2Error::unexpected_eof(control_offset, std::uint64_t{length} + 4,
                                               buffer.size() - control_offset);
        }
        spans.push_back({*payload, static_cast<std::size_t>(control_offset)});
    }
    return spans;
}

}  // namespace vorlan::nexrad
