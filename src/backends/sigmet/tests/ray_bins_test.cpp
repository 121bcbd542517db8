// Rows converted by every vector variant the processor runs hold, bit for
// bit, what the scalar converter gives for each raw value.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "backends/sigmet/data_types.hpp"
#include "backends/sigmet/ray_bins.hpp"

namespace vorlan::sigmet {
namespace {

constexpr float NYQUIST_MPS = 26.7f;
constexpr float WAVELENGTH_CM = 5.33f;

std::vector<VectorIsa> runnable_variants() {
    std::vector<VectorIsa> variants{VectorIsa::Baseline};
    if (widest_vector_isa() == VectorIsa::Avx2) variants.push_back(VectorIsa::Avx2);
    return variants;
}

// One literal run of `words` words from the start of `file`, then raw 0 to the bin count.
std::vector<float> row_of(const std::vector<std::uint16_t>& file, std::size_t words, std::int16_t bits_per_bin,
                          std::size_t cells, const DataTypeInfo& info, VectorIsa isa) {
    const RaySource source{std::as_bytes(std::span(file)), static_cast<std::uint16_t>(cells), NYQUIST_MPS,
                           WAVELENGTH_CM};
    const LiteralRun run{0, 0, static_cast<std::uint32_t>(words)};
    const CodedRay ray{0, 1, bits_per_bin, RayContent::Coded};
    std::vector<float> row(cells);
    RayBins(source, info, isa).write_row(ray, std::span(&run, 1), row);
    return row;
}

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

TEST(SigmetRayBins, EveryVariantConvertsEveryRawValueAsTheConverterDoes) {
    // Raw 1..65535 in one run, then bins the run leaves at raw 0; and every
    // byte value packed two to a word, low byte first.
    std::vector<std::uint16_t> words(65535);
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint16_t>(i + 1);
    std::vector<std::uint16_t> byte_pairs(128);
    for (std::size_t i = 0; i < byte_pairs.size(); ++i) byte_pairs[i] = static_cast<std::uint16_t>((2 * i + 1) << 8 | 2 * i);
    constexpr std::size_t TAIL = 9;

    for (const VectorIsa isa : runnable_variants()) {
        for (const DataTypeInfo& info : DATA_TYPES) {
            SCOPED_TRACE(std::string(info.sigmet_name) + (isa == VectorIsa::Avx2 ? " avx2" : " baseline"));
            const auto scalar = [&](unsigned raw) {
                return bits(info.converter(static_cast<std::uint16_t>(raw), NYQUIST_MPS, WAVELENGTH_CM));
            };
            const std::vector<float> wide = row_of(words, words.size() - TAIL, 16, words.size(), info, isa);
            std::size_t mismatches = 0;
            for (std::size_t bin = 0; bin < wide.size(); ++bin)
                mismatches += bits(wide[bin]) != scalar(bin < words.size() - TAIL ? words[bin] : 0);
            EXPECT_EQ(mismatches, 0u);

            const std::vector<float> packed = row_of(byte_pairs, byte_pairs.size(), 8, 256 + TAIL, info, isa);
            for (unsigned raw = 0; raw < packed.size(); ++raw)
                ASSERT_EQ(bits(packed[raw]), scalar(raw < 256 ? raw : 0)) << "byte " << raw;
        }
    }
}

}  // namespace
}  // namespace vorlan::sigmet
