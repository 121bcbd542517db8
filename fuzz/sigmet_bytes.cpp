// SIGMET/IRIS RAW volumes from memory and from a file: the sniffers, the
// read of the bytes against the scan, the read and every sweep read alone
// of the same bytes as a file, and the sweeps read against the sweeps the
// data records number and those of them that are complete.
#include <cstring>
#include <optional>

#include "backends/registry.hpp"
#include "backends/sigmet/backend.hpp"
#include "backends/sigmet/record_words.hpp"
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
    const fuzz::RecordSweeps records = fuzz::sweeps_in_records(bytes);
    if (volume) {
        fuzz::check_volume(*volume);
        if (volume->sweeps.size() < records.numbered)
            fuzz::fail(std::to_string(volume->sweeps.size()) + " sweeps read of the " + std::to_string(records.numbered) +
                       " the data records number");
    }
    // What follows the complete sweeps cannot make them unreadable: the file
    // ended after them, by a record of sweep number -1 in place of the next
    // one, must read unless refused for memory.
    if (records.complete > 0) {
        std::optional<Result<VolumeData>> cut;
        if (records.complete_end < bytes.size()) {
            const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(records.complete_end);
            std::vector<std::byte> ended(bytes.begin(), end + sigmet::RECORD_HEADER_BYTES);
            const std::int16_t no_sweep = -1;
            std::memcpy(ended.data() + records.complete_end + sigmet::RECORD_SWEEP_NUMBER, &no_sweep, sizeof no_sweep);
            cut.emplace(backend.read_bytes(std::move(ended)));
        }
        const Result<VolumeData>& read = cut ? *cut : volume;
        const std::string sweeps = std::to_string(records.complete) + " complete sweeps";
        if (!read && !fuzz::refused_for_memory(read.error()))
            fuzz::fail("the read of " + sweeps + " fails: " + read.error().display());
        if (read && read->sweeps.size() < records.complete)
            fuzz::fail(std::to_string(read->sweeps.size()) + " sweeps read of " + sweeps);
    }
    fuzz::check_same_outcome(volume, fuzz::check_path_reads(backend, path), "bytes vs path", fuzz::Source::Differs);
    return 0;
}
