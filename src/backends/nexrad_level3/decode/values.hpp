// Raw Level III data levels to physical values, by packet family. Every
// conversion maps the 256 possible levels once and then each gate through
// that table, so a grid costs one lookup per gate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "attributes.hpp"
#include "backends/nexrad_level3/decode/error.hpp"
#include "backends/nexrad_level3/decode/pdb.hpp"
#include "util/grid.hpp"

namespace vorlan::nexrad_level3 {

// Levels 0 and 1 carry no value in the linear families (Product::first_value_level
// may start the values later).
inline constexpr std::uint8_t FIRST_VALUE_LEVEL = 2;
// The level count a ScaleOffset product implies.
inline constexpr std::uint16_t SCALE_OFFSET_LEVEL_COUNT = 254;

struct LinearThresholds {
    float minimum;
    float increment;
    std::uint16_t level_count;
};

struct LinearGrid {
    Grid<float> values;
    LevelEncoding encoding;
};

// Minimum and increment (stored in tenths, PDB halfwords 22 and 23) and the
// level count (halfword 24) of a Linear product.
Result<LinearThresholds, Level3Error> read_linear_thresholds(const PdbFields& pdb);

// With f the first value level, level k < f becomes NaN, any other
// (k - f) * increment + minimum, levels above the count included.
// NonPositiveIncrement when increment <= 0. Allocates the grid; throws
// std::bad_alloc when memory runs out.
Result<LinearGrid, Level3Error> convert_linear_levels(const Grid<std::uint8_t>& levels, std::uint16_t level_count,
                                                      float minimum, float increment,
                                                      std::uint8_t first_value_level = FIRST_VALUE_LEVEL);

// A ScaleOffset product's scale S (halfwords 22-23) and offset O (24-25) as
// a linear mapping of level k to (k - O) / S. BadValueScale for a zero or
// non-finite S, BadValueOffset for a non-finite O, NonPositiveIncrement for
// a negative S.
Result<LinearGrid, Level3Error> convert_scale_offset_levels(const Grid<std::uint8_t>& levels, const PdbFields& pdb);

// The 16 thresholds of PDB halfwords 22 to 37, each a flag byte and a value
// byte, times `unit_factor`; a threshold flagged 0x80 is NaN.
std::array<float, 16> decode_thresholds(std::span<const std::byte, 32> halfwords, float unit_factor);

// decode_thresholds over a Threshold16 product's PDB.
Result<std::array<float, 16>, Level3Error> read_thresholds(const PdbFields& pdb, float unit_factor);

// Each level through thresholds[level & 0x0F].
Grid<float> convert_table_levels(const Grid<std::uint8_t>& levels, const std::array<float, 16>& thresholds);

// Class codes as values; class 0 becomes NaN.
Grid<float> convert_raw_levels(const Grid<std::uint8_t>& levels);

}  // namespace vorlan::nexrad_level3
