// NEXRAD Level III products from memory: the sniffers and the whole read.
#include "backends/nexrad_level3/backend.hpp"
#include "backends/registry.hpp"
#include "fuzz_input.hpp"
#include "invariants.hpp"

using namespace vorlan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = fuzz::fuzz_bytes(data, size);
    (void)backends::auto_backend_for_bytes(bytes);
    auto volume = nexrad_level3::Level3Backend().read_bytes({bytes.begin(), bytes.end()});
    if (volume) {
        fuzz::check_volume(*volume);
        fuzz::require(volume->sweeps.size() == 1, "a Level III product of more than one sweep");
    }
    return 0;
}
