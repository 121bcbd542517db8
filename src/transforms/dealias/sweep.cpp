// Region sizes, centring and the per-gate output of the dealiasing.
#include "sweep.hpp"

#include "saturate.hpp"

namespace vorlan::dealias {

std::vector<std::int64_t> region_sizes(const Labels& labels) {
    std::vector<std::int64_t> sizes(static_cast<std::size_t>(labels.count) + 1, 0);
    const std::int32_t* label = labels.grid.data();
    const std::size_t n = labels.grid.size();
    // Counted by runs: one increment per gate would chain every gate of a
    // run through the same counter.
    for (std::size_t i = 0; i < n;) {
        std::size_t end = i + 1;
        while (end < n && label[end] == label[i]) ++end;
        sizes[static_cast<std::size_t>(label[i])] += static_cast<std::int64_t>(end - i);
        i = end;
    }
    sizes[0] = 0;
    return sizes;
}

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
    for (std::size_t i = 0; i < folds.size(); ++i) out[i] = ok[i] ? fold[static_cast<std::size_t>(label[i])] : 0;
}

}  // namespace vorlan::dealias
