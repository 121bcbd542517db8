// Run-length expansion into a grid row, converting as the words arrive.
#include "backends/sigmet/ray_bins.hpp"

#include <algorithm>

#include "backends/sigmet/record_words.hpp"

namespace vorlan::sigmet {

RayBins::RayBins(const RaySource& source, const DataTypeInfo& info, std::int32_t sweep_number) noexcept
    : source_(source), info_(info), sweep_number_(sweep_number) {
    for (unsigned raw = 0; raw < byte_values_.size(); ++raw)
        byte_values_[raw] = info.converter(static_cast<std::uint16_t>(raw), source.nyquist_velocity_mps, source.wavelength_cm);
}

Result<std::size_t> RayBins::write_row(const CodedRay& ray, std::span<float> row) const {
    if (ray.content != RayContent::Coded) return std::size_t{0};
    const std::size_t bins = std::min<std::size_t>(source_.bin_count, row.size());
    const bool packed = ray.bits_per_bin >= 8 && ray.bits_per_bin < 16;
    // Literal runs arrive in bin order; the bins between them, and after the
    // last, hold raw 0. Each cell is written once.
    const float raw_zero = byte_values_[0];
    std::size_t written = 0;
    const auto write = [&](std::size_t first, const std::byte* bytes, std::size_t n) {
        // Positions below RAY_HEADER_WORDS hold the ray header.
        const std::size_t skipped = first < RAY_HEADER_WORDS ? std::min(n, RAY_HEADER_WORDS - first) : 0;
        bytes += 2 * skipped;
        n -= skipped;
        if (n == 0) return;
        const std::size_t data_word = first + skipped - RAY_HEADER_WORDS;
        const std::size_t begin = std::min(packed ? 2 * data_word : data_word, bins);
        const std::size_t end = std::min(packed ? 2 * (data_word + n) : data_word + n, bins);
        if (begin >= end) return;
        std::fill(row.begin() + static_cast<std::ptrdiff_t>(written), row.begin() + static_cast<std::ptrdiff_t>(begin),
                  raw_zero);
        if (packed) {
            for (std::size_t bin = begin; bin < end; ++bin)
                row[bin] = byte_values_[std::to_integer<unsigned>(bytes[bin - begin])];
        } else {
            for (std::size_t bin = begin; bin < end; ++bin)
                row[bin] = info_.converter(RecordWords::word_at(bytes, bin - begin), source_.nyquist_velocity_mps,
                                           source_.wavelength_cm);
        }
        written = end;
    };
    RecordWords words(source_.file, ray.first_code, sweep_number_);
    ExpandedRay expanded;
    VORLAN_TRY(expand_ray(words, source_.bin_count + RAY_HEADER_WORDS, expanded, write));
    std::fill(row.begin() + static_cast<std::ptrdiff_t>(written), row.end(), raw_zero);
    return row.size();
}

}  // namespace vorlan::sigmet
