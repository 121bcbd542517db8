// SIGMET/IRIS RAW volumes from memory: the sniffers and the whole read.
#include "backends/registry.hpp"
#include "backends/sigmet/backend.hpp"
#include "fuzz_input.hpp"
#include "invariants.hpp"

using namespace vorlan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = fuzz::fuzz_bytes(data, size);
    (void)backends::auto_backend_for_bytes(bytes);
    auto volume = sigmet::SigmetBackend().read_bytes({bytes.begin(), bytes.end()});
    if (volume) fuzz::check_volume(*volume);
    return 0;
}
