// SIGMET/IRIS RAW volumes from memory and from a file: the sniffers, the
// read of the bytes against the scan, the read and every sweep read alone
// of the same bytes as a file, and the sweeps read against the sweeps the
// data records number.
#include "backends/registry.hpp"
#include "backends/sigmet/backend.hpp"
#include "cross_checks.hpp"
#include "fuzz_input.hpp"
#include "invariants.hpp"
#include "sigmet_records.hpp"
#include "temporary_file.hpp"

using namespace vorlan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = fuzz::temporary_path(".raw");
    const auto bytes = fuzz::fuzz_bytes(data, size);
    (void)backends::auto_backend_for_bytes(bytes);
    fuzz::write_file(path, bytes);
    const sigmet::SigmetBackend backend;
    auto volume = backend.read_bytes({bytes.begin(), bytes.end()});
    if (volume) {
        fuzz::check_volume(*volume);
        const std::size_t numbered = fuzz::sweeps_in_records(bytes);
        if (volume->sweeps.size() < numbered)
            fuzz::fail(std::to_string(volume->sweeps.size()) + " sweeps read of the " + std::to_string(numbered) +
                       " the data records number");
    }
    fuzz::check_same_outcome(volume, fuzz::check_path_reads(backend, path), "bytes vs path", fuzz::Source::Differs);
    return 0;
}
