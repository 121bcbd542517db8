// The first room of a sweep's lists, from what its own records can hold.
#include "backends/sigmet/room_ahead.hpp"

#include "backends/sigmet/product_header.hpp"
#include "backends/sigmet/record_words.hpp"

namespace vorlan::sigmet {
namespace {

// The rays of real volumes hold two to seven literal runs on average.
constexpr std::size_t RESERVED_RUNS_PER_RAY = 8;
// Every literal run takes four bytes of the file at least.
constexpr std::uint64_t LEAST_RUN_BYTES = 4;

std::uint64_t own_records_end(std::span<const std::byte> file, std::uint64_t record, std::int32_t number) {
    do record += RECORD_BYTES;
    while (record + RECORD_HEADER_BYTES <= file.size() && sweep_number_at(file, record) == number);
    return std::min<std::uint64_t>(record, file.size());
}

}  // namespace

// A literal run per four bytes, a position per word of each data header
// that reads any.
FirstRoom room_for_own_records(std::span<const std::byte> file, std::uint64_t record, std::int32_t number,
                               std::size_t slot_count, std::span<const DataHeader> headers) {
    const std::uint64_t own_bytes = own_records_end(file, record, number) - record;
    FirstRoom room;
    room.runs = static_cast<std::size_t>(
        std::min<std::uint64_t>(slot_count * headers.size() * RESERVED_RUNS_PER_RAY, own_bytes / LEAST_RUN_BYTES));
    const auto reading = static_cast<std::uint64_t>(std::ranges::count_if(headers, reads_words));
    if (reading > 0)
        room.positions = static_cast<std::size_t>(std::min<std::uint64_t>(slot_count, own_bytes / (2 * reading)));
    return room;
}

}  // namespace vorlan::sigmet
