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
    std::fill(row.begin(), row.end(), byte_values_[0]);
    const std::size_t bins = std::min<std::size_t>(source_.bin_count, row.size());
    const bool packed = ray.bits_per_bin >= 8 && ray.bits_per_bin < 16;
    RecordWords words(source_.file, ray.first_code, sweep_number_);
    ExpandedRay expanded;
    VORLAN_TRY(expand_ray(words, source_.bin_count + RAY_HEADER_WORDS, expanded,
                          [&](std::size_t first, const std::byte* bytes, std::size_t n) {
                              // Positions below RAY_HEADER_WORDS hold the ray header.
                              const std::size_t skipped = first < RAY_HEADER_WORDS ? RAY_HEADER_WORDS - first : 0;
                              for (std::size_t j = skipped; j < n; ++j) {
                                  const std::uint16_t word = RecordWords::word_at(bytes, j);
                                  const std::size_t data_word = first + j - RAY_HEADER_WORDS;
                                  if (packed) {
                                      const std::size_t bin = 2 * data_word;
                                      if (bin < bins) row[bin] = byte_values_[word & 0xFFu];
                                      if (bin + 1 < bins) row[bin + 1] = byte_values_[word >> 8];
                                  } else if (data_word < bins) {
                                      row[data_word] = info_.converter(word, source_.nyquist_velocity_mps,
                                                                       source_.wavelength_cm);
                                  }
                              }
                          }));
    return row.size();
}

}  // namespace vorlan::sigmet
