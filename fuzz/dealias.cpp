// Region-based dealiasing of a small velocity field with fuzzed options.
#include "dealias_input.hpp"
#include "invariants.hpp"
#include "transforms/dealias/mod.hpp"

using namespace vorlan;

// A refused call is not a finding; only returned folds are held to the mask's shape and to zero
// wherever the mask is false.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::DealiasInput call = fuzz::parse_dealias_input(fuzz::fuzz_bytes(data, size));
    auto folds =
        dealias::dealias_region_based(call.velocity, call.valid, call.nyquist_mps, call.rays_wrap_around, call.options);
    if (folds) fuzz::check_folds(*folds, call.valid);
    return 0;
}
