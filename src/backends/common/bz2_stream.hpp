// RAII over one libbz2 decompression stream, decoding a single bzip2 stream
// with a bound on its output.
#pragma once

#include <bzlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "../../errors.hpp"

namespace vorlan {

// Why a bzip2 decode stopped: a library error code, input that ends inside
// the stream, output past the caller's bound, or no memory.
enum class Bz2FailureKind : std::uint8_t { Library, Truncated, OutputLimit, OutOfMemory };

// The failure of a bzip2 decode, as a fixed text ("bzip2: invalid data",
// "decompression not finished but EOF reached", ...) and its kind.
struct Bz2Failure {
    std::string text;
    Bz2FailureKind kind = Bz2FailureKind::Library;
};

// Charges what a decode's output takes, by a rule that follows the decoded
// length alone, whatever buffer the decode reuses.
class OutputCharge {
public:
    // The room a decode is first given, charged before it starts (none when
    // 0): a guess from the input's size that spares decoding the stream
    // again and again as its output grows.
    explicit OutputCharge(std::uint64_t first_block_bytes = 0) noexcept : first_block_bytes(first_block_bytes) {}

    const std::uint64_t first_block_bytes;

    // Called with the bytes the output may take beyond those charged before,
    // before it takes them; may throw to stop the decode.
    virtual void block(std::uint64_t bytes) = 0;

protected:
    ~OutputCharge() = default;
};

class Bz2Stream {
public:
    // A stream ready to decode; fails when the library cannot set one up.
    static Result<Bz2Stream, Bz2Failure> create();

    Bz2Stream(Bz2Stream&& other) noexcept;
    Bz2Stream& operator=(Bz2Stream&& other) noexcept;
    Bz2Stream(const Bz2Stream&) = delete;
    Bz2Stream& operator=(const Bz2Stream&) = delete;
    ~Bz2Stream();

    // Decodes the first bzip2 stream of `input` (bytes after it are ignored)
    // into `output` from its start and returns the decoded length. The
    // vector's current size is working room, kept as it is when large
    // enough (so a caller can reuse one buffer) and grown up to
    // `max_output` + 1 bytes otherwise (doubling while under 8 MiB, then the
    // bound reserved once and the size grown in 8 MiB steps inside it, so a
    // growth never copies more than 8 MiB); bytes past the returned length
    // are unspecified. Fails past `max_output` decoded bytes, when memory runs
    // out, and with "decompression not finished but EOF reached" when the
    // input ends inside the stream. With `charge`, the output is never
    // copied: when full it is let go, a larger one taken (charged first) and
    // the stream decoded again from its start, so that the output never
    // holds more than its one block; the charge for a decoded length L is
    // then the charge's first block and the steps past it to the first step
    // past L (doubled to 1 MiB, then a quarter at a time, capped at the
    // bound plus one byte; nothing more for L = 0), whatever buffer was
    // given. Call once per stream. Given for std::allocator and
    // ChargedAllocator.
    template <class Allocator>
    Result<std::size_t, Bz2Failure> decompress_into(std::span<const std::byte> input,
                                                    std::vector<std::byte, Allocator>& output, std::uint64_t max_output,
                                                    OutputCharge* charge = nullptr);

    // Input bytes the library has taken so far; after a decode that reached
    // the end of the stream, where the bytes after the stream begin.
    std::uint64_t input_consumed() const noexcept;

private:
    Bz2Stream() = default;
    // Ready to decode a stream again from its start.
    Result<void, Bz2Failure> restart();
    bz_stream* stream_ = nullptr;  // heap-held so moves keep libbz2's back-pointer valid
};

// The fixed text of a libbz2 return code.
std::string bz2_error_text(int code);

}  // namespace vorlan
