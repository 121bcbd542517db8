// Builders of Level III products for cases the recorded files cannot show:
// text header, message header and PDB from named fields, symbology blocks
// and radials.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backends/nexrad/decode/tests/byte_builder.hpp"
#include "util/datetime.hpp"

namespace vorlan::nexrad_level3::testing {

using nexrad::testing::Bytes;
using nexrad::testing::bzip2;

// 2013-05-20 as a NEXRAD day number (day 1 is 1970-01-01).
inline std::uint16_t nexrad_day(std::int64_t year, unsigned month, unsigned day) {
    return static_cast<std::uint16_t>(days_from_civil(year, month, day) + 1);
}

struct ProductFields {
    std::string text_header = "SDUS54 KOUN 202016\r\r\nN0QTLX\r\r\n";
    std::uint16_t message_code = 94;
    std::optional<std::uint16_t> product_code;  // the message code when absent
    std::int32_t latitude_milli = 35'333;
    std::int32_t longitude_milli = -97'278;
    std::int16_t height_feet = 1277;
    std::uint16_t vcp = 12;
    std::uint16_t days = nexrad_day(2013, 5, 20);
    std::uint32_t seconds = 73'003;
    std::int16_t elevation_tenths = 5;
    // PDB halfwords 22 to 37: minimum -32.0 dBZ, increment 0.5, 254 levels.
    std::array<std::uint16_t, 16> thresholds{static_cast<std::uint16_t>(-320), 5, 254};
};

// Text header, 18-byte message header and the 102-byte PDB.
inline Bytes product_header(const ProductFields& f) {
    Bytes b;
    b.text(f.text_header);
    b.u16(f.message_code).zeros(16);
    b.u16(0xFFFF).i32(f.latitude_milli).i32(f.longitude_milli).i16(f.height_feet);
    b.u16(f.product_code.value_or(f.message_code)).u16(0).u16(f.vcp).zeros(4);
    b.u16(f.days).u32(f.seconds).zeros(12).i16(f.elevation_tenths);
    for (std::uint16_t t : f.thresholds) b.u16(t);
    b.zeros(28);
    return b;
}

inline Bytes product(const ProductFields& f, std::span<const std::byte> payload) {
    Bytes b = product_header(f);
    b.append(payload);
    return b;
}

// The 30 bytes in front of the radials.
inline Bytes symbology_header(std::uint16_t packet_code, std::uint16_t bins, std::uint16_t radials,
                              std::uint16_t range_scale = 1000, std::uint16_t first_bin = 0) {
    Bytes b;
    b.u16(0xFFFF).u16(1).zeros(12).u16(packet_code).u16(first_bin).u16(bins).zeros(4).u16(range_scale).u16(radials);
    return b;
}

// A packet-16 radial: `count` declared data bytes (all of `data` by default).
inline Bytes digital_radial(std::uint16_t start_tenths, std::uint16_t width_tenths,
                            const std::vector<std::uint8_t>& data, std::optional<std::uint16_t> count = {}) {
    Bytes b;
    b.u16(count.value_or(static_cast<std::uint16_t>(data.size()))).u16(start_tenths).u16(width_tenths);
    for (std::uint8_t v : data) b.u8(v);
    return b;
}

// A run-length radial of (length << 4 | level) bytes, padded to whole words.
inline Bytes run_length_radial(std::uint16_t start_tenths, std::uint16_t width_tenths,
                               const std::vector<std::uint8_t>& runs) {
    Bytes b;
    b.u16(static_cast<std::uint16_t>((runs.size() + 1) / 2)).u16(start_tenths).u16(width_tenths);
    for (std::uint8_t r : runs) b.u8(r);
    if (runs.size() % 2 != 0) b.u8(0);
    return b;
}

// One packet-16 symbology block of `radials` radials 1 degree wide, every
// bin of radial i holding `level(i, bin)`.
template <class Level>
Bytes digital_symbology(std::uint16_t bins, std::uint16_t radials, Level level, std::uint16_t range_scale = 1000) {
    Bytes b = symbology_header(16, bins, radials, range_scale);
    for (std::uint16_t i = 0; i < radials; ++i) {
        std::vector<std::uint8_t> data(bins);
        for (std::uint16_t g = 0; g < bins; ++g) data[g] = level(i, g);
        b.append(digital_radial(static_cast<std::uint16_t>(10 * i), 10, data));
    }
    return b;
}

}  // namespace vorlan::nexrad_level3::testing
