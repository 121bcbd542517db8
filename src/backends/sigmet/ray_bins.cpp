// A ray's literal runs placed and converted into its grid row.
#include "backends/sigmet/ray_bins.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "backends/sigmet/record_words.hpp"

namespace vorlan::sigmet {
namespace {

template <Converter convert>
[[gnu::always_inline]] inline void convert_words(const std::byte* words, std::size_t n, float* bins, float nyquist_mps,
                                                 float wavelength_cm) {
    for (std::size_t i = 0; i < n; ++i) bins[i] = convert(RecordWords::word_at(words, i), nyquist_mps, wavelength_cm);
}

// One loop per row of DATA_TYPES with its converter inlined: a call per bin
// would cost as much as the rest of the expansion.
template <std::size_t... row>
[[gnu::always_inline]] inline void convert_words_of(const RowConversion& conversion, float* bins,
                                                    std::index_sequence<row...>) {
    (void)((conversion.data_type == row &&
            (convert_words<DATA_TYPES[row].converter>(conversion.raw_bins, conversion.converted, bins,
                                                      conversion.nyquist_mps, conversion.wavelength_cm),
             true)) ||
           ...);
}

[[gnu::always_inline]] inline void convert_row(const RowConversion& conversion, std::span<float> row) {
    if (conversion.packed) {
        for (std::size_t bin = 0; bin < conversion.converted; ++bin)
            row[bin] = conversion.byte_values[std::to_integer<unsigned>(conversion.raw_bins[bin])];
    } else {
        convert_words_of(conversion, row.data(), std::make_index_sequence<DATA_TYPES.size()>{});
    }
    std::fill(row.begin() + static_cast<std::ptrdiff_t>(conversion.converted), row.end(), conversion.byte_values[0]);
}

void convert_row_baseline(const RowConversion& conversion, std::span<float> row) { convert_row(conversion, row); }

#if defined(VORLAN_HAS_AVX2_VARIANTS)
VORLAN_TARGET_AVX2 void convert_row_avx2(const RowConversion& conversion, std::span<float> row) {
    convert_row(conversion, row);
}
#endif

RayBins::RowConverter row_converter([[maybe_unused]] VectorIsa isa) {
#if defined(VORLAN_HAS_AVX2_VARIANTS)
    if (isa == VectorIsa::Avx2) return &convert_row_avx2;
#endif
    return &convert_row_baseline;
}

constexpr std::size_t SHORT_RUN_BYTES = 32;

}  // namespace

RayBins::RayBins(const RaySource& source, const DataTypeInfo& info, VectorIsa isa)
    : source_(source), data_type_(static_cast<std::size_t>(&info - DATA_TYPES.data())), convert_row_(row_converter(isa)) {
    for (unsigned raw = 0; raw < byte_values_.size(); ++raw)
        byte_values_[raw] = info.converter(static_cast<std::uint16_t>(raw), source.nyquist_velocity_mps, source.wavelength_cm);
}

void RayBins::make_raw_bins() { raw_bins_.resize(2 * std::size_t{source_.bin_count} + SHORT_RUN_BYTES); }

std::size_t RayBins::write_row(const CodedRay& ray, std::span<const LiteralRun> runs, std::span<float> row) {
    if (ray.content != RayContent::Coded) return 0;
    const std::size_t bins = std::min<std::size_t>(source_.bin_count, row.size());
    const bool packed = ray.bits_per_bin >= 8 && ray.bits_per_bin < 16;
    const std::size_t bin_bytes = packed ? bins : 2 * bins;
    if (raw_bins_.empty()) make_raw_bins();
    std::byte* const raw_bins = raw_bins_.data();
    std::size_t placed = 0;  // bytes of raw_bins set
    for (const LiteralRun& run : runs.subspan(ray.first_run, ray.run_count)) {
        const std::size_t at = 2 * std::size_t{run.first_word};
        if (at >= bin_bytes) break;  // and so are the runs after it
        const std::size_t count = std::min(2 * std::size_t{run.words}, bin_bytes - at);
        std::memset(raw_bins + placed, 0, at - placed);
        // Most runs are short: a copy of fixed length, which the compiler
        // inlines, costs less than a call. The bytes it copies past the run
        // are overwritten by what follows or never converted.
        if (count <= SHORT_RUN_BYTES && run.offset + SHORT_RUN_BYTES <= source_.file.size())
            std::memcpy(raw_bins + at, source_.file.data() + run.offset, SHORT_RUN_BYTES);
        else
            std::memcpy(raw_bins + at, source_.file.data() + run.offset, count);
        placed = at + count;
    }
    const std::size_t converted = packed ? placed : placed / 2;
    convert_row_(RowConversion{data_type_, packed, raw_bins, converted, byte_values_.data(),
                               source_.nyquist_velocity_mps, source_.wavelength_cm},
                 row);
    return row.size();
}

}  // namespace vorlan::sigmet
