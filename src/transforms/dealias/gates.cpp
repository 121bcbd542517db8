// The list of valid gates.
#include "gates.hpp"

#include <algorithm>
#include <cstring>

namespace vorlan::dealias {

GateList valid_gates(const Grid<bool>& valid) {
    GateList list;
    list.ray_start.reserve(valid.rows() + 1);
    // One slot to spare: every gate is written, and kept by moving on only
    // when valid, so the loop has no branch.
    list.column.resize(static_cast<std::size_t>(std::count(valid.data(), valid.data() + valid.size(), true)) + 1);
    std::uint32_t* out = list.column.data();
    std::size_t kept = 0;
    const std::size_t gates = valid.columns();
    for (std::size_t r = 0; r < valid.rows(); ++r) {
        const bool* ok = valid.row(r);
        std::size_t g = 0;
        while (g < gates) {
            // Masked gates come in long runs: eight at a time are passed over
            // when none is valid.
            if (g + 8 <= gates) {
                std::uint64_t eight;
                std::memcpy(&eight, ok + g, sizeof eight);
                if (eight == 0) {
                    g += 8;
                    continue;
                }
            }
            const std::size_t stop = std::min(g + 8, gates);
            for (; g < stop; ++g) {
                out[kept] = static_cast<std::uint32_t>(g);
                kept += ok[g];
            }
        }
        list.ray_start.push_back(kept);
    }
    list.column.pop_back();
    return list;
}

}  // namespace vorlan::dealias
