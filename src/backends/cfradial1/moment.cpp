// Moment grids and their attributes.
#include "backends/cfradial1/moment.hpp"

#include <array>

#include "backends/cfradial1/nc_attributes.hpp"
#include "backends/cfradial1/variables.hpp"

namespace vorlan::cfradial1 {

Result<MomentData> read_cfradial1_moment(const NcFile& file, const std::string& name, std::size_t start,
                                         std::size_t end, std::size_t gates) {
    VORLAN_TRY_ASSIGN(variable, require_variable(file, name));
    const std::size_t rays = end + 1 - start;
    const std::array<std::size_t, 2> first{start, 0};
    const std::array<std::size_t, 2> count{rays, gates};
    VORLAN_TRY(bounded_value_count(variable, count));
    MomentData moment;
    moment.name = name;
    moment.data = Grid<float>(rays, gates);
    if (moment.data.size() != 0) VORLAN_TRY(read_slab(variable, first, count, moment.data.data()));

    VORLAN_TRY_ASSIGN(units, read_text_attribute(variable.group, variable.id, "units"));
    moment.units = units.value_or("unknown");
    VORLAN_TRY_ASSIGN(fill_value, read_single_float_attribute(variable.group, variable.id, "_FillValue"));
    VORLAN_TRY_ASSIGN(scale_factor, read_single_float_attribute(variable.group, variable.id, "scale_factor"));
    VORLAN_TRY_ASSIGN(add_offset, read_single_float_attribute(variable.group, variable.id, "add_offset"));
    VORLAN_TRY_ASSIGN(standard_name, read_char_attribute(variable.group, variable.id, "standard_name"));
    VORLAN_TRY_ASSIGN(long_name, read_char_attribute(variable.group, variable.id, "long_name"));
    moment.fill_value = fill_value;
    moment.scale_factor = scale_factor;
    moment.add_offset = add_offset;
    moment.standard_name = std::move(standard_name);
    moment.long_name = std::move(long_name);
    return moment;
}

}  // namespace vorlan::cfradial1
