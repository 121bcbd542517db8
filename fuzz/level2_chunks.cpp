// Level II real-time chunk lists: the scan and the whole read under the
// incomplete-sweep policy the input's length picks, each checked against the
// same read of the chunks joined into one buffer.
#include "backends/nexrad/chunks.hpp"
#include "backends/nexrad/level2.hpp"
#include "chunk_list.hpp"
#include "cross_checks.hpp"
#include "invariants.hpp"

using namespace vorlan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto chunks = fuzz::parse_chunk_list(fuzz::fuzz_bytes(data, size));
    auto scanned = nexrad::scan_level2_chunks(chunks);
    if (scanned) fuzz::check_metadata(*scanned);
    const auto policy = static_cast<nexrad::IncompleteSweepPolicy>(size % 3);
    auto volume = nexrad::read_level2_chunks(chunks, policy);
    if (volume) fuzz::check_volume(*volume);

    auto joined = nexrad::join_chunks(chunks);
    if (!joined) {
        fuzz::require(!scanned && !volume, "a chunk list that does not join reads");
        return 0;
    }
    fuzz::check_same_outcome(volume, nexrad::read_level2_bytes(*joined, policy), "chunk list vs joined",
                             fuzz::Source::Differs);
    fuzz::check_same_outcome(scanned, nexrad::scan_level2_bytes(*joined), "chunk list scan vs joined",
                             fuzz::Source::Differs);
    return 0;
}
