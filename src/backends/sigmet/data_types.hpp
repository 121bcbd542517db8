// The IRIS data types this backend decodes: output moment, raw-to-physical
// converter and units rule of each, in a fixed order that decides which
// data type supplies a moment two of them share.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "backends/sigmet/converters.hpp"

namespace vorlan::sigmet {

struct DataTypeInfo {
    std::string_view sigmet_name;
    std::string_view moment;  // ODIM short name, or the IRIS name where there is none
    Converter converter;
    // Units of the moment, with no standard or long name; absent: all three
    // come from the CF metadata table by moment name.
    std::optional<std::string_view> units_override;
    std::uint8_t code;
    std::uint8_t bytes_per_bin;  // nominal only; decoding follows each data header's bits per bin
};

// 8-bit rows stand before the 16-bit rows that share their moment name.
inline constexpr std::array<DataTypeInfo, 22> DATA_TYPES{{
    {"DB_DBT", "DBTH", convert_dbz8, std::nullopt, 1, 1},
    {"DB_DBZ", "DBZH", convert_dbz8, std::nullopt, 2, 1},
    {"DB_VEL", "VRADH", convert_vel8, std::nullopt, 3, 1},
    {"DB_WIDTH", "WRADH", convert_width8, std::nullopt, 4, 1},
    {"DB_ZDR", "ZDR", convert_zdr8, std::nullopt, 5, 1},
    {"DB_KDP", "KDP", convert_kdp8, std::nullopt, 14, 1},
    {"DB_PHIDP", "PHIDP", convert_phidp8, std::nullopt, 16, 1},
    {"DB_SQI", "SQIH", convert_rhohv8, std::nullopt, 18, 1},
    {"DB_RHOHV", "RHOHV", convert_rhohv8, std::nullopt, 19, 1},
    {"DB_DBT2", "DBTH", convert_centered16, std::nullopt, 8, 2},
    {"DB_DBZ2", "DBZH", convert_centered16, std::nullopt, 9, 2},
    {"DB_VEL2", "VRADH", convert_centered16, std::nullopt, 10, 2},
    {"DB_WIDTH2", "WRADH", convert_width16, std::nullopt, 11, 2},
    {"DB_ZDR2", "ZDR", convert_centered16, std::nullopt, 12, 2},
    {"DB_KDP2", "KDP", convert_centered16, std::nullopt, 15, 2},
    {"DB_RHOHV2", "RHOHV", convert_rhohv16, std::nullopt, 20, 2},
    {"DB_SQI2", "SQIH", convert_rhohv16, std::nullopt, 23, 2},
    {"DB_PHIDP2", "PHIDP", convert_phidp16, std::nullopt, 24, 2},
    {"DB_SNR16", "SNRH", convert_centered16, std::nullopt, 66, 2},
    {"DB_HCLASS", "DB_HCLASS", convert_hclass, "", 55, 1},
    {"DB_DBTE8", "DB_DBTE8", convert_dbz8, "", 71, 1},
    {"DB_DBZE8", "DB_DBZE8", convert_dbz8, "", 73, 1},
}};

// The row whose code equals the low 8 bits of `code`, or nullptr.
const DataTypeInfo* find_data_type(std::uint16_t code) noexcept;

}  // namespace vorlan::sigmet
