// One decompressed Level II record: one moment decoded onto the requested
// grid, and the encoding inspection of the same bytes.
#include "backends/nexrad/demux/encoding.hpp"
#include "backends/nexrad/demux/record.hpp"
#include "invariants.hpp"
#include "moment_input.hpp"

using namespace vorlan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::MomentInput input = fuzz::parse_moment_input(fuzz::fuzz_bytes(data, size));
    if (nexrad::demux::validate_out_shape(input.request)) {
        auto words = nexrad::demux::decode_record_moment(input.request, input.radar_bytes);
        if (words) fuzz::check_output_words(*words, input.request);
    }
    auto report = nexrad::demux::record_moment_encoding(input.radar_bytes);
    if (report) fuzz::check_encoding_report(*report);
    return 0;
}
