// Level II real-time chunk lists: the scan and the whole read under the
// incomplete-sweep policy the input's length picks.
#include "backends/nexrad/level2.hpp"
#include "chunk_list.hpp"
#include "invariants.hpp"

using namespace vorlan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto chunks = fuzz::parse_chunk_list(fuzz::fuzz_bytes(data, size));
    auto scanned = nexrad::scan_level2_chunks(chunks);
    if (scanned) fuzz::check_metadata(*scanned);
    const auto policy = static_cast<nexrad::IncompleteSweepPolicy>(size % 3);
    auto volume = nexrad::read_level2_chunks(std::move(chunks), policy);
    if (volume) fuzz::check_volume(*volume);
    return 0;
}
