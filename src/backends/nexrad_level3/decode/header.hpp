// Finding the two headers in front of a Level III product's description
// block: the AWIPS product id line of the text header and the message header.
// Both look only at the first 128 bytes, so detection can use them on a head.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "backends/nexrad_level3/decode/error.hpp"

namespace vorlan::nexrad_level3 {

// The bytes both searches look at.
inline constexpr std::size_t HEADER_SEARCH_BYTES = 128;

// The six-character AWIPS product id, split; case as in the file.
struct AwipsId {
    std::string category;  // 3 ASCII letters or digits, e.g. "N0Q"
    std::string site;      // 3 ASCII letters or digits, e.g. "TLX"
};

// The first line of the first 128 bytes (lines end in 0D 0D 0A) that is,
// once trimmed of blanks, exactly six ASCII letters or digits; else
// NoAwipsId. Reads only.
Result<AwipsId, Level3Error> parse_text_header(std::span<const std::byte> bytes);

// The offset H of the message header: the first offset i, at most
// min(size, 128) - 21, holding a known message code with FF FF at i + 18;
// else NoMessageHeader. Reads only.
Result<std::uint64_t, Level3Error> find_message_header(std::span<const std::byte> bytes);

}  // namespace vorlan::nexrad_level3
