// Hot loops built twice on x86-64, for the baseline and for AVX2, whose wider
// vectors take a quarter off the division-bound conversions. Both compute
// the same float32 results: IEEE operations only, and no contraction.
#pragma once

#include <cstdint>

namespace vorlan {

enum class VectorIsa : std::uint8_t { Baseline, Avx2 };

// The widest variant this processor (and its operating system) runs.
VectorIsa widest_vector_isa() noexcept;

}  // namespace vorlan

#if defined(__x86_64__)
#define VORLAN_HAS_AVX2_VARIANTS 1
#define VORLAN_TARGET_AVX2 __attribute__((target("avx2")))
#endif
