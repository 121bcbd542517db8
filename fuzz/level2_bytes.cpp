// Level II volumes from memory: the sniffers, the scan and the whole read
// under the incomplete-sweep policy the input's length picks.
#include "backends/nexrad/level2.hpp"
#include "backends/registry.hpp"
#include "fuzz_input.hpp"
#include "invariants.hpp"

using namespace vorlan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = fuzz::fuzz_bytes(data, size);
    (void)backends::auto_backend_for_bytes(bytes);
    auto scanned = nexrad::scan_level2_bytes(bytes);
    if (scanned) fuzz::check_metadata(*scanned);
    const auto policy = static_cast<nexrad::IncompleteSweepPolicy>(size % 3);
    auto volume = nexrad::read_level2_bytes({bytes.begin(), bytes.end()}, policy);
    if (volume) fuzz::check_volume(*volume);
    return 0;
}
