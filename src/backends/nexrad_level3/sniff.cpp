// Level III recognition.
#include "backends/nexrad_level3/sniff.hpp"

#include "backends/nexrad_level3/decode/header.hpp"

namespace vorlan::nexrad_level3 {

const backends::common::SniffSpec LEVEL3_SNIFF_SPEC{{}, {}, nullptr, sniff_level3};

// The id's two 3-character texts fit the strings' inline buffer, so nothing
// here allocates or throws.
bool sniff_level3(std::span<const std::byte> head) noexcept {
    return parse_text_header(head).ok() && find_message_header(head).ok();
}

}  // namespace vorlan::nexrad_level3
