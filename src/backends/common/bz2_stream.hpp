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

// The failure of a bzip2 decode, as a fixed text ("bzip2: invalid data",
// "decompression not finished but EOF reached", ...).
struct Bz2Failure {
    std::string text;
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

    // The decoded first bzip2 stream of `input` (bytes after it are ignored).
    // Output is reserved at `reserve_bytes` and may grow to `max_output`
    // bytes; past that, or when memory runs out, it fails. A stream that
    // stops consuming and producing before its end fails with "decompression
    // not finished but EOF reached". Call once per stream.
    Result<std::vector<std::byte>, Bz2Failure> decompress(std::span<const std::byte> input, std::size_t reserve_bytes,
                                                          std::uint64_t max_output);

private:
    Bz2Stream() = default;
    bz_stream* stream_ = nullptr;  // heap-held so moves keep libbz2's back-pointer valid
};

// The fixed text of a libbz2 return code.
std::string bz2_error_text(int code);

}  // namespace vorlan
