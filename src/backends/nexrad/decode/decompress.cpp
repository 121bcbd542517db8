// bzip2 record decompression with the record's offset on every failure.
#include "decompress.hpp"

#include <algorithm>
#include <new>

#include "../../../util/charged_allocator.hpp"
#include "../../common/bz2_stream.hpp"
#include "record_runs.hpp"

namespace vorlan::nexrad {
namespace {

// Typical records inflate about fourfold.
constexpr std::size_t EXPECTED_RATIO = 4;

// Records of real volumes inflate 7 to 19 times; a charged record is first
// given 16 times its payload, so that few are decoded twice. A payload too
// short to hold a block inflates to nothing and is given no room.
constexpr std::uint64_t FIRST_ROOM_PER_PAYLOAD_BYTE = 16;

std::uint64_t first_room(const RecordSpan& span) {
    return span.payload.size() < BLOCKLESS_PAYLOAD_BYTES ? 0 : span.payload.size() * FIRST_ROOM_PER_PAYLOAD_BYTE;
}

class BudgetCharge final : public OutputCharge {
public:
    BudgetCharge(GridBudget& budget, const RecordSpan& span) : OutputCharge(first_room(span)), budget_(budget) {}
    void block(std::uint64_t bytes) override {
        if (auto charged = budget_.charge_bytes(bytes, "decompressed record"); !charged)
            throw BudgetRefusal(std::move(charged).error());
    }

private:
    GridBudget& budget_;
};

template <class Allocator>
Result<std::size_t, Level2Error> inflate(const RecordSpan& span, std::vector<std::byte, Allocator>& output,
                                         OutputCharge* charge) {
    auto stream = Bz2Stream::create();
    if (!stream) return Level2Error::decompression(span.offset, std::move(stream.error().text));
    auto length = stream->decompress_into(span.payload, output, MAX_DECOMPRESSED_RECORD_BYTES, charge);
    if (!length) return Level2Error::decompression(span.offset, std::move(length.error().text));
    return *length;
}

}  // namespace

template <class Allocator>
Result<std::size_t, Level2Error> decompress_record_into(const RecordSpan& span,
                                                        std::vector<std::byte, Allocator>& output) {
    return inflate(span, output, nullptr);
}

Result<std::size_t, Level2Error> decompress_record_into(const RecordSpan& span, std::vector<std::byte>& output,
                                                        GridBudget& budget) {
    BudgetCharge charge(budget, span);
    return inflate(span, output, &charge);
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
