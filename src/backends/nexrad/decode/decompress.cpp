// bzip2 record decompression with the record's offset on every failure.
#include "decompress.hpp"

#include <algorithm>
#include <new>

#include "../../../util/charged_allocator.hpp"
#include "../../common/bz2_stream.hpp"

namespace vorlan::nexrad {
namespace {

// Typical records inflate about fourfold.
constexpr std::size_t EXPECTED_RATIO = 4;

}  // namespace

template <class Allocator>
Result<std::size_t, Level2Error> decompress_record_into(const RecordSpan& span,
                                                        std::vector<std::byte, Allocator>& output) {
    auto stream = Bz2Stream::create();
    if (!stream) return Level2Error::decompression(span.offset, std::move(stream.error().text));
    auto length = stream->decompress_into(span.payload, output, MAX_DECOMPRESSED_RECORD_BYTES);
    if (!length) return Level2Error::decompression(span.offset, std::move(length.error().text));
    return *length;
}

template Result<std::size_t, Level2Error> decompress_record_into(const RecordSpan&, std::vector<std::byte>&);
template Result<std::size_t, Level2Error> decompress_record_into(const RecordSpan&, ChargedVector<std::byte>&);

Result<std::vector<std::byte>, Level2Error> decompress_record(const RecordSpan& span) {
    std::vector<std::byte> output;
    try {
        output.resize(static_cast<std::size_t>(
            std::min<std::uint64_t>(std::uint64_t{span.payload.size()} * EXPECTED_RATIO, MAX_DECOMPRESSED_RECORD_BYTES)));
    } catch (const std::bad_alloc&) {
        return Level2Error::decompression(span.offset, "out of memory for the decompressed record");
    }
    VORLAN_TRY_ASSIGN(length, decompress_record_into(span, output));
    output.resize(length);
    return output;
}

}  // namespace vorlan::nexrad
