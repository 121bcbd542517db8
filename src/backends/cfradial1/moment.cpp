// Moment grids and their attributes.
#include "backends/cfradial1/moment.hpp"

#include <array>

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

    VORLAN_TRY(read_moment_attributes(variable, moment));
    return moment;
}

}  // namespace vorlan::cfradial1
