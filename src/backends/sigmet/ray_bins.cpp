// Run-length expansion into a grid row, converting as the words arrive.
#include "backends/sigmet/ray_bins.hpp"

#include <algorithm>
#include <utility>

#include "backends/sigmet/record_words.hpp"

namespace vorlan::sigmet {
namespace {

// Converts n little-endian words into as many bins.
using WordConverter = void (*)(const std::byte* words, std::size_t n, float* bins, float nyquist_mps,
                               float wavelength_cm);

template <Converter convert>
void convert_words(const std::byte* words, std::size_t n, float* bins, float nyquist_mps, float wavelength_cm) {
    for (std::size_t i = 0; i < n; ++i) bins[i] = convert(RecordWords::word_at(words, i), nyquist_mps, wavelength_cm);
}

// One loop per row of DATA_TYPES with its converter inlined: a call per bin
// would cost as much as the rest of the expansion.
template <std::size_t... row>
constexpr std::array<WordConverter, sizeof...(row)> word_converters(std::index_sequence<row...>) {
    return {&convert_words<DATA_TYPES[row].converter>...};
}
constexpr auto WORD_CONVERTERS = word_converters(std::make_index_sequence<DATA_TYPES.size()>{});

}  // namespace

RayBins::RayBins(const RaySource& source, const DataTypeInfo& info, std::int32_t sweep_number) noexcept
    : source_(source), convert_words_(WORD_CONVERTERS[static_cast<std::size_t>(&info - DATA_TYPES.data())]),
      sweep_number_(sweep_number) {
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
            convert_words_(bytes, end - begin, row.data() + begin, source_.nyquist_velocity_mps, source_.wavelength_cm);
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
