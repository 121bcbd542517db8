// The list of valid gates.
#include "gates.hpp"

#include <algorithm>

namespace vorlan::dealias {

GateList valid_gates(const Grid<bool>& valid) {
    GateList list;
    list.ray_start.reserve(valid.rows() + 1);
    // One slot to spare: every gate is written, and kept by moving on only
    // when valid, so the loop has no branch.
    list.column.resize(static_cast<std::size_t>(std::count(valid.data(), valid.data() + valid.size(), true)) + 1);
    std::uint32_t* out = list.column.data();
    std::size_t kept = 0;
    for (std::size_t r = 0; r < valid.rows(); ++r) {
        const bool* ok = valid.row(r);
        for (std::size_t g = 0; g < valid.columns(); ++g) {
            out[kept] = static_cast<std::uint32_t>(g);
            kept += ok[g];
        }
        list.ray_start.push_back(kept);
    }
    list.column.pop_back();
    return list;
}

}  // namespace vorlan::dealias
