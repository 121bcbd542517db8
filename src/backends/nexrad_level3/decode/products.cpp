// Product rows by code and AWIPS prefixes by category.
#include "backends/nexrad_level3/decode/products.hpp"

#include <algorithm>
#include <span>

namespace vorlan::nexrad_level3 {
namespace {

// Indices into PREFIXES: all six, the first three, or the last three.
constexpr std::array<std::uint8_t, 6> ALL_PREFIXES{0, 1, 2, 3, 4, 5};
constexpr std::array<std::uint8_t, 3> LOWER_PREFIXES{0, 1, 2};
constexpr std::array<std::uint8_t, 3> UPPER_PREFIXES{3, 4, 5};

// The prefixes a category's third character allows, in the order they are tried.
std::span<const std::uint8_t> allowed_prefixes(char third) noexcept {
    switch (third) {
        case 'B':
        case 'X':
        case 'C':
        case 'K': return ALL_PREFIXES;
        case 'G': return LOWER_PREFIXES;
        case 'U': return UPPER_PREFIXES;
        // Lower-case or any other third character allows nothing, so prefix_index gives none.
        default: return {};
    }
}

}  // namespace

// Linear scan of the 26 rows; the first row with the code is returned.
const Product* lookup_product(std::uint16_t code) noexcept {
    for (const Product& product : PRODUCTS)
        if (product.code == code) return &product;
    return nullptr;
}

std::array<std::uint16_t, PRODUCTS.size()> sorted_product_codes() noexcept {
    std::array<std::uint16_t, PRODUCTS.size()> codes{};
    std::transform(PRODUCTS.begin(), PRODUCTS.end(), codes.begin(), [](const Product& p) { return p.code; });
    // Sorts the copy, so PRODUCTS keeps its table order.
    std::sort(codes.begin(), codes.end());
    return codes;
}

bool packet_family_implemented(const Product& product) noexcept {
    switch (product.family) {
        case PacketFamily::Linear:
        case PacketFamily::ScaleOffset:
        case PacketFamily::Threshold16: return true;
        case PacketFamily::Class: return product.code != 177;
        case PacketFamily::Precip:
        case PacketFamily::Rate: return false;
    }
    // Reached only for a family value outside the enumerators.
    return false;
}

std::optional<std::uint8_t> prefix_index(std::string_view category) noexcept {
    // Shorter categories have no third character to test.
    if (category.size() < 3) return std::nullopt;
    // Example: "N3U" allows indices 3 to 5 and "N3" is PREFIXES[5], giving 5; "N1U" gives none
    // because "N1" is index 2.
    for (std::uint8_t index : allowed_prefixes(category[2]))
        if (category.substr(0, 2) == PREFIXES[index]) return index;
    return std::nullopt;
}

}  // namespace vorlan::nexrad_level3
