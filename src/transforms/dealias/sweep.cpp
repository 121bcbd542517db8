// Centring and the per-gate output of the dealiasing.
#include "sweep.hpp"

#include "saturate.hpp"

namespace vorlan::dealias {

void center_folds(std::vector<std::int32_t>& fold, const std::vector<std::int64_t>& region_sizes) {
    std::int64_t gates = 0;
    std::int64_t weighted = 0;
    for (std::size_t r = 1; r < region_sizes.size(); ++r) {
        gates += region_sizes[r];
        weighted += static_cast<std::int64_t>(fold[r]) * region_sizes[r];
    }
    const std::int32_t offset =
        saturate_int32(round_half_even(static_cast<double>(weighted) / static_cast<double>(gates)));
    if (offset == 0) return;
    for (std::int32_t& f : fold) f = wrapping_sub(f, offset);
}

void write_folds(const Labels& labels, const Grid<bool>& valid, const std::vector<std::int32_t>& fold,
                 Grid<std::int32_t>& folds) {
    const std::int32_t* label = labels.grid.data();
    const bool* ok = valid.data();
    std::int32_t* out = folds.data();
    for (std::size_t i = 0; i < folds.size(); ++i) {
        // All ones for a valid gate, zero for a masked one: no branch.
        const std::int32_t keep = -static_cast<std::int32_t>(ok[i]);
        out[i] = fold[static_cast<std::size_t>(label[i])] & keep;
    }
}

}  // namespace vorlan::dealias
