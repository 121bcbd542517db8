// Level II volumes from memory and from a file: the sniffers, the scan, the
// whole read under each incomplete-sweep policy and every sweep read alone,
// checked against each other (the policy besides keep is picked by the
// input's length).
#include "backends/nexrad/backend.hpp"
#include "backends/nexrad/level2.hpp"
#include "backends/registry.hpp"
#include "cross_checks.hpp"
#include "fuzz_input.hpp"
#include "invariants.hpp"
#include "level2_checks.hpp"
#include "temporary_file.hpp"

using namespace vorlan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = fuzz::temporary_path(".ar2v");
    const auto bytes = fuzz::fuzz_bytes(data, size);
    (void)backends::auto_backend_for_bytes(bytes);
    fuzz::write_file(path, bytes);

    auto scanned = nexrad::scan_level2_bytes(bytes);
    if (scanned) fuzz::check_metadata(*scanned);
    auto keep = nexrad::read_level2_bytes({bytes.begin(), bytes.end()}, nexrad::IncompleteSweepPolicy::Keep);
    fuzz::check_same_outcome(keep, fuzz::check_path_reads(nexrad::Level2Backend(), path), "bytes vs path",
                             fuzz::Source::Differs);
    fuzz::check_same_outcome(scanned, nexrad::scan_level2_file(path), "bytes scan vs path scan", fuzz::Source::Differs);

    const auto policy = static_cast<nexrad::IncompleteSweepPolicy>(size % 3);
    if (policy == nexrad::IncompleteSweepPolicy::Keep) return 0;
    auto other = nexrad::read_level2_bytes({bytes.begin(), bytes.end()}, policy);
    if (other) fuzz::check_volume(*other);
    const bool pad = policy == nexrad::IncompleteSweepPolicy::Pad;
    if (keep && other) {
        if (pad)
            fuzz::check_pad_against_keep(*keep, *other);
        else
            fuzz::check_drop_against_keep(*keep, *other);
    } else if (keep && !(pad && fuzz::refused_for_memory(other.error()))) {
        fuzz::fail(std::string(pad ? "pad" : "drop") + " fails where keep reads: " + other.error().display());
    } else if (other && pad) {
        fuzz::fail("pad reads where keep fails: " + keep.error().display());
    }
    return 0;
}
