// The Level III products this decoder knows, how their data levels become
// values, and the AWIPS category prefixes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorlan::nexrad_level3 {

// How a product's data levels become values. Precip and Rate have no decoder.
enum class PacketFamily : std::uint8_t {
    Linear = 0,       // 8-bit levels; minimum and increment in the PDB
    ScaleOffset = 1,  // 8-bit levels; a float scale and offset in the PDB
    Precip = 2,
    Rate = 3,
    Threshold16 = 4,  // 4-bit levels through 16 PDB thresholds
    Class = 5,        // class codes used as they are
};

struct Product {
    std::uint16_t code;                // message code
    std::optional<float> gate_size_m;  // none: the packet's range scale is the gate size
    std::string_view moment;
    float unit_factor;  // applied by Threshold16 only: knots to m/s, inches to mm
    bool has_elevation;  // the PDB elevation applies
    PacketFamily family;
    // Linear products: the first level carrying a value. Spectrum width
    // (155) stores its values from level 129 on; levels 2 to 128 are unused.
    std::uint8_t first_value_level = 2;
};

inline constexpr float KNOTS_TO_MPS = 0.514444f;
inline constexpr float INCHES_TO_MM = 25.4f;

inline constexpr std::array<Product, 26> PRODUCTS{{
    {19, 1000.0f, "DBZH", 1.0f, true, PacketFamily::Threshold16},
    {20, 2000.0f, "DBZH", 1.0f, true, PacketFamily::Threshold16},
    {25, 250.0f, "VRADH", KNOTS_TO_MPS, true, PacketFamily::Threshold16},
    {27, 1000.0f, "VRADH", KNOTS_TO_MPS, true, PacketFamily::Threshold16},
    {28, 250.0f, "WRADH", KNOTS_TO_MPS, true, PacketFamily::Threshold16},
    {30, 1000.0f, "WRADH", KNOTS_TO_MPS, true, PacketFamily::Threshold16},
    {56, 1000.0f, "SRMV", KNOTS_TO_MPS, true, PacketFamily::Threshold16},
    {78, std::nullopt, "ACCUM", INCHES_TO_MM, false, PacketFamily::Threshold16},
    {79, std::nullopt, "ACCUM", INCHES_TO_MM, false, PacketFamily::Threshold16},
    {80, std::nullopt, "ACCUM", INCHES_TO_MM, false, PacketFamily::Threshold16},
    {94, 1000.0f, "DBZH", 1.0f, true, PacketFamily::Linear},
    {99, 250.0f, "VRADH", 1.0f, true, PacketFamily::Linear},
    {153, 250.0f, "DBZH", 1.0f, true, PacketFamily::Linear},
    {154, 250.0f, "VRADH", 1.0f, true, PacketFamily::Linear},
    {155, 250.0f, "WRADH", 1.0f, true, PacketFamily::Linear, 129},
    {159, 250.0f, "ZDR", 1.0f, true, PacketFamily::ScaleOffset},
    {161, 250.0f, "RHOHV", 1.0f, true, PacketFamily::ScaleOffset},
    {163, 250.0f, "KDP", 1.0f, true, PacketFamily::ScaleOffset},
    {165, 250.0f, "HCLASS", 1.0f, true, PacketFamily::Class},
    {170, std::nullopt, "ACCUM", 1.0f, false, PacketFamily::Precip},
    {172, std::nullopt, "ACCUM", 1.0f, false, PacketFamily::Precip},
    {173, std::nullopt, "ACCUM", 1.0f, false, PacketFamily::Precip},
    {174, std::nullopt, "ACCUM", 1.0f, false, PacketFamily::Precip},
    {175, std::nullopt, "ACCUM", 1.0f, false, PacketFamily::Precip},
    {176, std::nullopt, "RATE", 1.0f, false, PacketFamily::Rate},
    {177, 250.0f, "HCLASS", 1.0f, false, PacketFamily::Class},
}};

// The row with exactly this code, or nullptr.
const Product* lookup_product(std::uint16_t code) noexcept;

// The PRODUCTS codes ascending, without repeats.
std::array<std::uint16_t, PRODUCTS.size()> sorted_product_codes() noexcept;

// Whether the product's levels can be turned into values: Linear,
// ScaleOffset, Threshold16, and Class except code 177.
bool packet_family_implemented(const Product& product) noexcept;

// The AWIPS category prefixes, indexed 0 to 5.
inline constexpr std::array<std::string_view, 6> PREFIXES{"N0", "NA", "N1", "NB", "N2", "N3"};

// The index of the category's first two characters among the prefixes its
// third character allows (upper case only); none for any other category.
std::optional<std::uint8_t> prefix_index(std::string_view category) noexcept;

}  // namespace vorlan::nexrad_level3
