// Plain or bzip2 symbology payloads through the project's one bzip2 wrapper.
#include "backends/nexrad_level3/decode/symbology.hpp"

#include <array>
#include <algorithm>
#include <new>

#include "backends/common/bz2_stream.hpp"

namespace vorlan::nexrad_level3 {
namespace {

bool starts_with_bz(std::span<const std::byte> payload) noexcept {
    return payload.size() >= 2 && payload[0] == std::byte{'B'} && payload[1] == std::byte{'Z'};
}

Level3Error from_bz2_failure(Bz2Failure failure) {
    switch (failure.kind) {
        case Bz2FailureKind::Library: return Level3Error::corrupt_bzip2(std::move(failure.text));
        case Bz2FailureKind::Truncated: return Level3Error::bzip2_truncated();
        case Bz2FailureKind::OutputLimit: return Level3Error::decompression_cap_exceeded(SYMBOLOGY_CAP_BYTES);
        case Bz2FailureKind::OutOfMemory: throw std::bad_alloc();
    }
    throw InternalFault("Bz2Failure with an unknown kind");
}

// What a product may carry after its bzip2 stream, once trailing zeros go:
// nothing, the 03 end-of-text byte, or 0D 0D 0A 03.
Result<void, Level3Error> check_trailer(std::span<const std::byte> trailer) {
    while (!trailer.empty() && trailer.back() == std::byte{0}) trailer = trailer.first(trailer.size() - 1);
    constexpr std::array<std::byte, 4> LINE_AND_END{std::byte{0x0D}, std::byte{0x0D}, std::byte{0x0A}, std::byte{0x03}};
    const bool end_only = trailer.size() == 1 && trailer[0] == std::byte{0x03};
    const bool line_and_end = std::equal(trailer.begin(), trailer.end(), LINE_AND_END.begin(), LINE_AND_END.end());
    if (trailer.empty() || end_only || line_and_end) return Ok{};
    return Level3Error::trailing_bytes(trailer.size());
}

}  // namespace

Result<std::vector<std::byte>, Level3Error> decompress_symbology(std::span<const std::byte> payload) {
    if (!starts_with_bz(payload)) {
        if (payload.size() > SYMBOLOGY_CAP_BYTES) return Level3Error::payload_too_large(payload.size(), SYMBOLOGY_CAP_BYTES);
        return std::vector<std::byte>(payload.begin(), payload.end());
    }
    auto stream = Bz2Stream::create();
    if (!stream) return from_bz2_failure(std::move(stream.error()));
    // Starts empty and grows with the real output, bounded by the cap.
    std::vector<std::byte> output;
    auto length = stream->decompress_into(payload, output, SYMBOLOGY_CAP_BYTES);
    if (!length) return from_bz2_failure(std::move(length.error()));
    VORLAN_TRY(check_trailer(payload.subspan(static_cast<std::size_t>(stream->input_consumed()))));
    output.resize(*length);
    return output;
}

}  // namespace vorlan::nexrad_level3
