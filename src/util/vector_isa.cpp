#include "vector_isa.hpp"

namespace vorlan {

VectorIsa widest_vector_isa() noexcept {
#if defined(VORLAN_HAS_AVX2_VARIANTS)
    // Checks the operating system saves the vector registers too.
    static const VectorIsa widest = __builtin_cpu_supports("avx2") ? VectorIsa::Avx2 : VectorIsa::Baseline;
    return widest;
#else
    return VectorIsa::Baseline;
#endif
}

}  // namespace vorlan
