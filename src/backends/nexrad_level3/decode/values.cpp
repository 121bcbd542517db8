// Level tables per packet family, applied to every gate in one pass.
#include "backends/nexrad_level3/decode/values.hpp"

#include <cmath>
#include <limits>

namespace vorlan::nexrad_level3 {
namespace {

// NaN marks a level that carries no value; every later count of "valued" gates skips exactly
// these.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
using LevelTable = std::array<float, 256>;

// PDB halfwords of the threshold fields.
constexpr std::uint64_t THRESHOLDS_HW = 22;
// A ScaleOffset product reads a float at halfword 22 and another at 24, so each spans two
// halfwords. A Linear product reads one halfword at each of 22, 23 and 24.
constexpr std::uint64_t SECOND_THRESHOLD_HW = 23;
constexpr std::uint64_t THIRD_THRESHOLD_HW = 24;

// Builds a grid of the same shape and sets each gate to table[level]. Every uint8_t indexes the
// 256-entry table, so no range check is needed.
Grid<float> map_levels(const Grid<std::uint8_t>& levels, const LevelTable& table) {
    Grid<float> values(levels.rows(), levels.columns());
    const std::uint8_t* in = levels.data();
    float* out = values.data();
    for (std::size_t i = 0; i < levels.size(); ++i) out[i] = table[in[i]];
    return values;
}

// The threshold scale chosen by the flag byte: bit 6 outranks bit 4, which
// outranks bit 5.
float threshold_scale(std::uint8_t flags) {
    // Below 16 none of bits 4 to 7 is set, so the value is used unscaled. From 64 up, bit 6 or 7
    // is set; a 0x80 flag never gets here because decode_thresholds turns it into NaN first.
    // Between 16 and 63, bit 4 gives tenths, otherwise bit 5 gives twentieths.
    if (flags < 16) return 1.0f;
    if (flags >= 64) return 0.01f;
    return (flags & 0x10) != 0 ? 0.1f : 0.05f;
}

}  // namespace

Result<LinearThresholds, Level3Error> read_linear_thresholds(const PdbFields& pdb) {
    // Minimum and increment are signed tenths, so -320 becomes a minimum of -32.0; the level count
    // is read unsigned.
    VORLAN_TRY_ASSIGN(minimum_tenths, pdb.read<std::int16_t>(THRESHOLDS_HW));
    VORLAN_TRY_ASSIGN(increment_tenths, pdb.read<std::int16_t>(SECOND_THRESHOLD_HW));
    VORLAN_TRY_ASSIGN(level_count, pdb.read<std::uint16_t>(THIRD_THRESHOLD_HW));
    return LinearThresholds{static_cast<float>(minimum_tenths) / 10.0f, static_cast<float>(increment_tenths) / 10.0f,
                            level_count};
}

Result<LinearGrid, Level3Error> convert_linear_levels(const Grid<std::uint8_t>& levels, std::uint16_t level_count,
                                                      float minimum, float increment, std::uint8_t first_value_level) {
    // Written as !(increment > 0) so that a NaN increment is refused along with zero and
    // negatives.
    if (!(increment > 0.0f)) return Level3Error::non_positive_increment(increment);
    LevelTable table;
    for (std::size_t k = 0; k < table.size(); ++k) {
        if (k < first_value_level) {
            table[k] = NaN;
            continue;
        }
        // Product rounded before the sum (the build never fuses them).
        const float step = static_cast<float>(k - first_value_level) * increment;
        table[k] = step + minimum;
    }
    return LinearGrid{map_levels(levels, table), LevelEncoding{minimum, increment, level_count, first_value_level}};
}

Result<LinearGrid, Level3Error> convert_scale_offset_levels(const Grid<std::uint8_t>& levels, const PdbFields& pdb) {
    VORLAN_TRY_ASSIGN(scale, pdb.read<float>(THRESHOLDS_HW));
    VORLAN_TRY_ASSIGN(offset, pdb.read<float>(THIRD_THRESHOLD_HW));
    if (scale == 0.0f || !std::isfinite(scale)) return Level3Error::bad_value_scale(scale);
    if (!std::isfinite(offset)) return Level3Error::bad_value_offset(offset);
    // With first level 2, minimum (2 - O) / S and increment 1 / S give (k - 2) / S + (2 - O) / S =
    // (k - O) / S. For S 2 and O 4, level 10 gives 8 * 0.5 - 1 = 3. A negative S makes the
    // increment negative, which convert_linear_levels refuses.
    return convert_linear_levels(levels, SCALE_OFFSET_LEVEL_COUNT, (2.0f - offset) / scale, 1.0f / scale);
}

std::array<float, 16> decode_thresholds(std::span<const std::byte, 32> halfwords, float unit_factor) {
    std::array<float, 16> thresholds{};
    for (std::size_t j = 0; j < thresholds.size(); ++j) {
        // Each threshold is two bytes, the flag byte first and then the value byte.
        const auto flags = std::to_integer<std::uint8_t>(halfwords[2 * j]);
        const auto value = static_cast<float>(std::to_integer<std::uint8_t>(halfwords[2 * j + 1]));
        if ((flags & 0x80) != 0) {
            thresholds[j] = NaN;
            continue;
        }
        // Bit 0 of the flags negates the value. For example, flags 0x11 with value 5 give -5 * 0.1
        // = -0.5 before unit_factor.
        const float signed_value = (flags & 0x01) != 0 ? -value : value;
        thresholds[j] = (signed_value * threshold_scale(flags)) * unit_factor;
    }
    return thresholds;
}

Result<std::array<float, 16>, Level3Error> read_thresholds(const PdbFields& pdb, float unit_factor) {
    constexpr std::size_t THRESHOLD_BYTES = 32;
    // 32 bytes are the 16 halfwords from 22 to 37; a PDB too short for them fails here.
    VORLAN_TRY_ASSIGN(halfwords, pdb.view(THRESHOLDS_HW, THRESHOLD_BYTES));
    return decode_thresholds(std::span<const std::byte, THRESHOLD_BYTES>(halfwords.data(), THRESHOLD_BYTES),
                             unit_factor);
}

Grid<float> convert_table_levels(const Grid<std::uint8_t>& levels, const std::array<float, 16>& thresholds) {
    LevelTable table;
    // Only the low nibble indexes the thresholds, so level 20 reads thresholds[4] and levels above
    // 15 wrap.
    for (std::size_t k = 0; k < table.size(); ++k) table[k] = thresholds[k & 0x0F];
    return map_levels(levels, table);
}

Grid<float> convert_raw_levels(const Grid<std::uint8_t>& levels) {
    LevelTable table;
    // Level 0 maps to NaN and any other level k to k itself.
    for (std::size_t k = 0; k < table.size(); ++k) table[k] = k == 0 ? NaN : static_cast<float>(k);
    return map_levels(levels, table);
}

}  // namespace vorlan::nexrad_level3
