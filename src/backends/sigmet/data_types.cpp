// The data type table's lookup.
#include "backends/sigmet/data_types.hpp"

namespace vorlan::sigmet {

const DataTypeInfo* find_data_type(std::uint16_t code) noexcept {
    const auto low = static_cast<std::uint8_t>(code & 0xFFu);
    for (const DataTypeInfo& row : DATA_TYPES)
        if (row.code == low) return &row;
    return nullptr;
}

}  // namespace vorlan::sigmet
