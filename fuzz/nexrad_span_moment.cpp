// A span of compressed Level II records: one moment decoded onto the
// requested grid (in record order or by azimuth), and the encoding
// inspection of the same span.
#include "backends/nexrad/demux/encoding.hpp"
#include "backends/nexrad/demux/sweep.hpp"
#include "invariants.hpp"
#include "moment_input.hpp"

using namespace vorlan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::MomentInput input = fuzz::parse_moment_input(fuzz::fuzz_bytes(data, size));
    if (nexrad::demux::validate_out_shape(input.request)) {
        auto words = nexrad::demux::decode_sweep_moment(input.request, input.sort_by_azimuth, input.radar_bytes);
        if (words) fuzz::check_output_words(*words, input.request);
    }
    auto report = nexrad::demux::sweep_moment_encoding(input.radar_bytes);
    if (report) fuzz::check_encoding_report(*report);
    return 0;
}
