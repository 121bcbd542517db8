// Everything in front of a Level III product's payload: the headers found,
// the product's row, and the tested PDB fields the rest of the decoder uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "backends/nexrad_level3/decode/error.hpp"
#include "backends/nexrad_level3/decode/header.hpp"
#include "backends/nexrad_level3/decode/products.hpp"
#include "util/datetime.hpp"

namespace vorlan::nexrad_level3 {

struct ProductHeader {
    std::uint64_t message_offset = 0;  // H
    const Product* product = nullptr;  // the row of message_code, never null
    AwipsId awips;
    std::optional<std::uint8_t> prefix_index;
    std::uint16_t message_code = 0;
    std::uint16_t vcp = 0;
    double latitude = 0.0;   // degrees
    double longitude = 0.0;  // degrees
    std::int16_t height_feet = 0;
    std::int64_t scan_time = 0;  // seconds since the Unix epoch, never negative
    std::int16_t elevation_tenths = 0;
};

// The header of `bytes` or the first failure of these checks, in order:
// message header, implemented product family, AWIPS id, length to the end of
// the PDB, scan date and time, scan no more than a day after `now`, product
// code equal to message code, site on Earth. Reads only.
Result<ProductHeader, Level3Error> read_product_header(std::span<const std::byte> bytes, UtcDateTime now);

// The same against the system clock.
Result<ProductHeader, Level3Error> read_product_header(std::span<const std::byte> bytes);

}  // namespace vorlan::nexrad_level3
