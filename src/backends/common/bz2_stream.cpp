// Single-stream bzip2 decoding over libbz2, output bounded and grown in
// place; libbz2 counts input in 32-bit fields, so input is fed in slices.
#include "bz2_stream.hpp"

#include <algorithm>
#include <climits>
#include <new>

#include "../../util/charged_allocator.hpp"

namespace vorlan {
namespace {

constexpr std::size_t MIN_GROWTH_BYTES = 64 * 1024;
// Below this the output doubles. From here on the whole bound is reserved
// once (address space: a page costs memory only when output reaches it) and
// the output grows in steps of this size inside it, so no growth copies a
// large buffer and the output never holds more than the bound plus one byte.
constexpr std::size_t GROWTH_STEP_BYTES = std::size_t{8} << 20;

// The block an output of `capacity` bytes grows into: doubled while small,
// the whole bound past that.
std::uint64_t next_block(std::uint64_t capacity, std::uint64_t capacity_limit) {
    if (capacity >= GROWTH_STEP_BYTES) return capacity_limit;
    return std::min(std::max<std::uint64_t>(capacity * 2, MIN_GROWTH_BYTES), capacity_limit);
}

// The output's next size: doubled while small, one step more past that.
// Needs output.size() < capacity_limit.
template <class Allocator>
void grow(std::vector<std::byte, Allocator>& output, std::uint64_t capacity_limit) {
    std::uint64_t grown = 0;
    if (output.size() < GROWTH_STEP_BYTES) {
        grown = next_block(output.size(), capacity_limit);
    } else {
        if (output.capacity() < capacity_limit) output.reserve(static_cast<std::size_t>(capacity_limit));
        grown = std::uint64_t{output.size()} + GROWTH_STEP_BYTES;
    }
    output.resize(static_cast<std::size_t>(std::min(grown, capacity_limit)));
}

// A charged output's blocks: doubled while small, then a quarter larger (in
// whole steps of MIN_GROWTH_BYTES), so that the charge passes the decoded
// length by little and an output grown from empty is decoded about five
// times over at most.
constexpr std::uint64_t CHARGED_DOUBLING_BYTES = std::uint64_t{1} << 20;

std::uint64_t next_charged_block(std::uint64_t capacity, std::uint64_t capacity_limit) {
    if (capacity < CHARGED_DOUBLING_BYTES) return next_block(capacity, capacity_limit);
    const std::uint64_t grown = (capacity + capacity / 4 + MIN_GROWTH_BYTES - 1) / MIN_GROWTH_BYTES * MIN_GROWTH_BYTES;
    return std::min(grown, capacity_limit);
}

// The charge of a charged output: the first of its blocks past the bytes
// produced, charged as the part each adds to the one before.
class ChargedGrowth {
public:
    ChargedGrowth(OutputCharge* charge, std::uint64_t capacity_limit) : charge_(charge), limit_(capacity_limit) {
        if (charge_ == nullptr || charge_->first_block_bytes == 0) return;
        charged_ = std::min(charge_->first_block_bytes, limit_);
        charge_->block(charged_);
    }

    void past(std::uint64_t produced) {
        if (charge_ == nullptr || produced == 0) return;
        while (charged_ <= produced && charged_ < limit_) {
            const std::uint64_t next = next_charged_block(charged_, limit_);
            charge_->block(next - charged_);
            charged_ = next;
        }
    }

    // The block charged so far: as large as the output may be.
    std::uint64_t charged() const noexcept { return charged_; }

private:
    OutputCharge* charge_;
    std::uint64_t limit_;
    std::uint64_t charged_ = 0;
};

Bz2Failure library_failure(int code) {
    return {bz2_error_text(code), code == BZ_MEM_ERROR ? Bz2FailureKind::OutOfMemory : Bz2FailureKind::Library};
}

}  // namespace

std::string bz2_error_text(int code) {
    switch (code) {
        case BZ_DATA_ERROR_MAGIC: return "bzip2: bz2 header missing";
        case BZ_DATA_ERROR: return "bzip2: invalid data";
        case BZ_SEQUENCE_ERROR: return "bzip2: sequence of operations invalid";
        case BZ_PARAM_ERROR: return "bzip2: invalid parameters";
        case BZ_MEM_ERROR: return "bzip2: out of memory";
        case BZ_CONFIG_ERROR: return "bzip2: library misconfigured";
        default: return "bzip2: unknown error code " + std::to_string(code);
    }
}

Result<Bz2Stream, Bz2Failure> Bz2Stream::create() {
    Bz2Stream stream;
    stream.stream_ = new (std::nothrow) bz_stream{};
    if (stream.stream_ == nullptr) return library_failure(BZ_MEM_ERROR);
    const int code = BZ2_bzDecompressInit(stream.stream_, 0, 0);
    if (code != BZ_OK) {
        delete stream.stream_;
        stream.stream_ = nullptr;
        return library_failure(code);
    }
    return stream;
}

Bz2Stream::Bz2Stream(Bz2Stream&& other) noexcept : stream_(std::exchange(other.stream_, nullptr)) {}

Bz2Stream& Bz2Stream::operator=(Bz2Stream&& other) noexcept {
    if (this != &other) {
        this->~Bz2Stream();
        stream_ = std::exchange(other.stream_, nullptr);
    }
    return *this;
}

Bz2Stream::~Bz2Stream() {
    if (stream_ == nullptr) return;
    BZ2_bzDecompressEnd(stream_);
    delete stream_;
}

template <class Allocator>
Result<std::size_t, Bz2Failure> Bz2Stream::decompress_into(std::span<const std::byte> input,
                                                          std::vector<std::byte, Allocator>& output,
                                                          std::uint64_t max_output, OutputCharge* charge) {
    // One byte past the bound tells "exceeds" from "fits exactly".
    const std::uint64_t capacity_limit = max_output + 1;
    const Bz2Failure exceeded{"decompressed record exceeds " + std::to_string(max_output) + " bytes",
                              Bz2FailureKind::OutputLimit};
    std::size_t consumed = 0;
    std::size_t produced = 0;
    ChargedGrowth growth(charge, capacity_limit);
    while (true) {
        if (stream_->avail_in == 0 && consumed < input.size()) {
            const std::size_t slice = std::min<std::size_t>(input.size() - consumed, UINT_MAX);
            // libbz2 takes a non-const pointer but never writes through it.
            stream_->next_in = const_cast<char*>(reinterpret_cast<const char*>(input.data() + consumed));
            stream_->avail_in = static_cast<unsigned>(slice);
            consumed += slice;
        }
        if (produced >= output.size()) {
            if (output.size() >= capacity_limit) return exceeded;
            try {
                if (charge == nullptr) {
                    grow(output, capacity_limit);
                } else if (produced == 0) {
                    output.resize(static_cast<std::size_t>(std::max(growth.charged(), next_block(0, capacity_limit))));
                } else {
                    // A charged output is never copied, so that it never
                    // holds two blocks at once: the full one is let go and
                    // the stream decoded again into the next, charged first.
                    growth.past(produced);
                    std::vector<std::byte, Allocator>(output.get_allocator()).swap(output);
                    output.resize(static_cast<std::size_t>(growth.charged()));
                    if (auto restarted = restart(); !restarted) return std::move(restarted).error();
                    consumed = 0;
                    produced = 0;
                    continue;
                }
            } catch (const std::bad_alloc&) {
                return Bz2Failure{"out of memory for the decompressed record", Bz2FailureKind::OutOfMemory};
            }
        }
        const std::size_t room = std::min<std::size_t>(
            std::min<std::uint64_t>(output.size(), capacity_limit) - produced, UINT_MAX);
        stream_->next_out = reinterpret_cast<char*>(output.data() + produced);
        stream_->avail_out = static_cast<unsigned>(room);
        const unsigned in_before = stream_->avail_in;

        const int code = BZ2_bzDecompress(stream_);
        produced += room - stream_->avail_out;
        if (produced > max_output) return exceeded;
        growth.past(produced);
        if (code == BZ_STREAM_END) return produced;
        if (code != BZ_OK) return library_failure(code);
        // With room to write and nothing taken or given, the input has run out.
        if (stream_->avail_in == in_before && stream_->avail_out == room) {
            return Bz2Failure{"decompression not finished but EOF reached", Bz2FailureKind::Truncated};
        }
    }
}

template Result<std::size_t, Bz2Failure> Bz2Stream::decompress_into(std::span<const std::byte>, std::vector<std::byte>&,
                                                                   std::uint64_t, OutputCharge*);
template Result<std::size_t, Bz2Failure> Bz2Stream::decompress_into(std::span<const std::byte>,
                                                                   ChargedVector<std::byte>&, std::uint64_t,
                                                                   OutputCharge*);

Result<void, Bz2Failure> Bz2Stream::restart() {
    BZ2_bzDecompressEnd(stream_);
    *stream_ = bz_stream{};
    const int code = BZ2_bzDecompressInit(stream_, 0, 0);
    if (code != BZ_OK) return library_failure(code);
    return Ok{};
}

std::uint64_t Bz2Stream::input_consumed() const noexcept {
    if (stream_ == nullptr) return 0;
    return (std::uint64_t{stream_->total_in_hi32} << 32) | stream_->total_in_lo32;
}

}  // namespace vorlan
