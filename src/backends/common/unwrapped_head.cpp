// Head-only decompression over zlib and libbz2. Both count bytes in 32-bit
// fields, so input and output are fed in slices.
#include "backends/common/unwrapped_head.hpp"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <climits>

namespace vorlan::backends::common {
namespace {

// One library stream, its state released on every way out.
struct GzipInflate {
    z_stream stream{};
    bool ready = false;
    // 16 + MAX_WBITS: a gzip wrapper around a deflate stream of any window.
    GzipInflate() noexcept { ready = inflateInit2(&stream, 16 + MAX_WBITS) == Z_OK; }
    ~GzipInflate() {
        if (ready) inflateEnd(&stream);
    }
    GzipInflate(const GzipInflate&) = delete;
    GzipInflate& operator=(const GzipInflate&) = delete;
    bool step() noexcept { return inflate(&stream, Z_NO_FLUSH) == Z_OK; }
};

struct Bzip2Decompress {
    bz_stream stream{};
    bool ready = false;
    Bzip2Decompress() noexcept { ready = BZ2_bzDecompressInit(&stream, 0, 0) == BZ_OK; }
    ~Bzip2Decompress() {
        if (ready) BZ2_bzDecompressEnd(&stream);
    }
    Bzip2Decompress(const Bzip2Decompress&) = delete;
    Bzip2Decompress& operator=(const Bzip2Decompress&) = delete;
    bool step() noexcept { return BZ2_bzDecompress(&stream) == BZ_OK; }
};

// Feeds `input` to the stream until `head` is full or the stream stops
// (its end, bad data, or input run out with nothing more to give).
template <class Decompressor>
std::size_t fill_head(Decompressor& decompressor, std::span<const std::byte> input, std::span<std::byte> head) noexcept {
    if (!decompressor.ready) return 0;
    auto& stream = decompressor.stream;
    using In = decltype(stream.next_in);
    using Out = decltype(stream.next_out);
    std::size_t consumed = 0;
    std::size_t produced = 0;
    while (produced < head.size()) {
        if (stream.avail_in == 0 && consumed < input.size()) {
            const std::size_t slice = std::min<std::size_t>(input.size() - consumed, UINT_MAX);
            // Neither library writes through its input pointer.
            stream.next_in = reinterpret_cast<In>(const_cast<std::byte*>(input.data() + consumed));
            stream.avail_in = static_cast<unsigned>(slice);
            consumed += slice;
        }
        const auto room = static_cast<unsigned>(std::min<std::size_t>(head.size() - produced, UINT_MAX));
        stream.next_out = reinterpret_cast<Out>(head.data() + produced);
        stream.avail_out = room;
        const unsigned in_before = stream.avail_in;
        const bool going = decompressor.step();
        produced += room - stream.avail_out;
        if (!going || (stream.avail_in == in_before && stream.avail_out == room)) break;
    }
    return produced;
}

}  // namespace

std::size_t unwrap_head(Compression compression, std::span<const std::byte> input,
                        std::span<std::byte> head) noexcept {
    if (compression == Compression::Gzip) {
        GzipInflate gzip;
        return fill_head(gzip, input, head);
    }
    Bzip2Decompress bzip2;
    return fill_head(bzip2, input, head);
}

}  // namespace vorlan::backends::common
