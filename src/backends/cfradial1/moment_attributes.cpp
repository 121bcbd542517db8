// The attributes a moment carries beside its grid.
#include "backends/cfradial1/moment.hpp"
#include "backends/cfradial1/nc_attributes.hpp"

namespace vorlan::cfradial1 {

Result<MomentData> read_moment_attributes(const Variable& variable) {
    MomentData moment;
    moment.name = variable.name;
    // A units attribute that is missing, of another type or unreadable becomes "unknown". Only a
    // failing lookup propagates, as NetCdf.
    VORLAN_TRY_ASSIGN(units, read_text_attribute(variable.group, variable.id, "units"));
    moment.units = units.value_or("unknown");
    // The fill value may be of any numeric type a float holds exactly. scale_factor and add_offset
    // must each be one float32, else they are left unset.
    VORLAN_TRY_ASSIGN(fill_value, read_single_exact_float_attribute(variable.group, variable.id, "_FillValue"));
    VORLAN_TRY_ASSIGN(scale_factor, read_single_float_attribute(variable.group, variable.id, "scale_factor"));
    VORLAN_TRY_ASSIGN(add_offset, read_single_float_attribute(variable.group, variable.id, "add_offset"));
    // These two take only character attributes, so an unsigned-byte standard_name or long_name is
    // left unset, unlike units.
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
