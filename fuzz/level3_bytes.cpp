// NEXRAD Level III products from memory and from a file: the sniffers, the
// read of the bytes against the scan, the read and the sweep read alone of
// the same bytes as a file.
#include "backends/nexrad_level3/backend.hpp"
#include "backends/registry.hpp"
#include "cross_checks.hpp"
#include "fuzz_input.hpp"
#include "invariants.hpp"
#include "temporary_file.hpp"

using namespace vorlan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = fuzz::temporary_path("");
    const auto bytes = fuzz::fuzz_bytes(data, size);
    (void)backends::auto_backend_for_bytes(bytes);
    fuzz::write_file(path, bytes);
    const nexrad_level3::Level3Backend backend;
    auto volume = backend.read_bytes({bytes.begin(), bytes.end()});
    if (volume) {
        fuzz::check_volume(*volume);
        fuzz::require(volume->sweeps.size() == 1, "a Level III product of more than one sweep");
    }
    fuzz::check_same_outcome(volume, fuzz::check_path_reads(backend, path), "bytes vs path", fuzz::Source::Differs);
    return 0;
}
