// Fallible reservation of the output words.
#include "output_words.hpp"

#include <cstring>
#include <new>
#include <type_traits>
#include <string>

namespace vorlan::nexrad::demux {

std::size_t OutputWords::rows() const noexcept {
    return std::visit([](const auto& grid) { return grid.rows(); }, words_);
}

std::size_t OutputWords::gates() const noexcept {
    return std::visit([](const auto& grid) { return grid.columns(); }, words_);
}

void OutputWords::copy_rows_from(std::size_t first_row, const OutputWords& rows) {
    visit([&](auto& grid) {
        // The source must hold the same width, since as<T> goes through std::get, which throws
        // std::bad_variant_access on a mismatch. Both buffers are contiguous and row-major, so one
        // memcpy moves every source row: 2 rows of 720 halfwords are 2880 bytes, written from row
        // first_row on.
        const auto& from = rows.as<std::remove_pointer_t<decltype(grid.data())>>();
        if (from.size() != 0) std::memcpy(grid.row(first_row), from.data(), from.size() * sizeof(*from.data()));
    });
}

void* OutputWords::release() {
    return std::visit([](auto& grid) -> void* { return grid.release(); }, words_);
}

Result<OutputWords> alloc_output(std::uint8_t width, std::uint64_t rows, std::uint64_t gates,
                                 std::uint16_t fill_value) {
    try {
        // Any width other than 8 gets halfwords; at width 8 only the low byte of the fill is kept,
        // so 0x1234 fills with 0x34.
        if (width == 8)
            return OutputWords(OutputWords::Bytes(rows, gates, static_cast<std::uint8_t>(fill_value)));
        return OutputWords(OutputWords::Halfwords(rows, gates, fill_value));
    } catch (const std::bad_alloc&) {
        // rows * gates cannot wrap: requests are capped far below 2^64 words.
        return RadarError::moment_encoding("could not allocate " + std::to_string(rows * gates) + " x " +
                                           std::to_string(width / 8) + " bytes for the output array");
    }
}

Result<OutputWords> alloc_requested_output(const MomentRequest& request, GridBudget& budget) {
    // Counted before the allocation is tried: 360 rows of 1832 gates at width 16 count 1,319,040
    // bytes.
    budget.count_requested(request.rows * request.gates * (request.output_width / 8));
    return alloc_output(request.output_width, request.rows, request.gates, request.fill_value);
}

}  // namespace vorlan::nexrad::demux
