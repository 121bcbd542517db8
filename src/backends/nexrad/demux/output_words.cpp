// Fallible reservation of the output words.
#include "output_words.hpp"

#include <new>
#include <string>

namespace vorlan::nexrad::demux {

std::size_t OutputWords::rows() const noexcept {
    return std::visit([](const auto& grid) { return grid.rows(); }, words_);
}

std::size_t OutputWords::gates() const noexcept {
    return std::visit([](const auto& grid) { return grid.columns(); }, words_);
}

void* OutputWords::release() {
    return std::visit([](auto& grid) -> void* { return grid.release(); }, words_);
}

Result<OutputWords> alloc_output(std::uint8_t width, std::uint64_t rows, std::uint64_t gates,
                                 std::uint16_t fill_value) {
    try {
        if (width == 8)
            return OutputWords(OutputWords::Bytes(rows, gates, static_cast<std::uint8_t>(fill_value)));
        return OutputWords(OutputWords::Halfwords(rows, gates, fill_value));
    } catch (const std::bad_alloc&) {
        // rows * gates cannot wrap: requests are capped far below 2^64 words.
        return RadarError::moment_encoding("could not allocate " + std::to_string(rows * gates) + " x " +
                                           std::to_string(width / 8) + " bytes for the output array");
    }
}

}  // namespace vorlan::nexrad::demux
