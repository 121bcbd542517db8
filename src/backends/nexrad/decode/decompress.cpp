// bzip2 record decompression with the record's offset on every failure.
#include "decompress.hpp"

#include "../../common/bz2_stream.hpp"

namespace vorlan::nexrad {
namespace {

// Typical records inflate about fourfold.
constexpr std::size_t EXPECTED_RATIO = 4;

}  // namespace

Result<std::vector<std::byte>, Level2Error> decompress_record(const RecordSpan& span) {
    auto stream = Bz2Stream::create();
    if (!stream) return Level2Error::decompression(span.offset, std::move(stream.error().text));
    const std::size_t reserve = span.payload.size() > MAX_DECOMPRESSED_RECORD_BYTES / EXPECTED_RATIO
                                    ? static_cast<std::size_t>(MAX_DECOMPRESSED_RECORD_BYTES)
                                    : span.payload.size() * EXPECTED_RATIO;
    auto output = stream->decompress(span.payload, reserve, MAX_DECOMPRESSED_RECORD_BYTES);
    if (!output) return Level2Error::decompression(span.offset, std::move(output.error().text));
    return std::move(output).value();
}

}  // namespace vorlan::nexrad
