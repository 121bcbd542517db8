// Centring and the per-gate output of the dealiasing.
#include "sweep.hpp"

#include "saturate.hpp"

namespace vorlan::dealias {

// The mean skips entry 0, so gates without a region never weigh in, yet entry 0 is shifted with
// the rest. Example: sizes {_, 3, 1} and folds {0, 1, -1} give weighted 2 over 4 gates, 0.5, which
// rounds to 0, so nothing moves. With no region gates, 0 / 0 is NaN, which saturates to 0.
void center_folds(std::vector<std::int32_t>& fold, const std::vector<std::int64_t>& region_sizes) {
    std::int64_t gates = 0;
    std::int64_t weighted = 0;
    for (std::size_t r = 1; r < region_sizes.size(); ++r) {
        gates += region_sizes[r];
        weighted += static_cast<std::int64_t>(fold[r]) * region_sizes[r];
    }
    const std::int32_t offset =
        saturate_int32(round_half_even(static_cast<double>(weighted) / static_cast<double>(gates)));
    // A zero offset leaves the folds unchanged, so the pass over them is skipped.
    if (offset == 0) return;
    // Wrap-around subtraction keeps folds near the 32-bit bounds defined instead of overflowing.
    for (std::int32_t& f : fold) f = wrapping_sub(f, offset);
}

// The gates of ray r are the columns valid.column[ray_start[r]] up to ray_start[r + 1]. Each
// stored label indexes fold directly, so every label must be below fold.size().
void labels_to_folds(Grid<std::int32_t>& labels, const GateList& valid, const std::vector<std::int32_t>& fold) {
    for (std::size_t r = 0; r < valid.rays(); ++r) {
        std::int32_t* cell = labels.row(r);
        for (std::size_t i = valid.ray_start[r]; i < valid.ray_start[r + 1]; ++i) {
            const std::uint32_t g = valid.column[i];
            cell[g] = fold[static_cast<std::size_t>(cell[g])];
        }
    }
}

// Uses the same per-ray column layout as labels_to_folds and writes 0 only at the listed gates.
void clear_labels(Grid<std::int32_t>& labels, const GateList& labelled) {
    for (std::size_t r = 0; r < labelled.rays(); ++r) {
        std::int32_t* cell = labels.row(r);
        for (std::size_t i = labelled.ray_start[r]; i < labelled.ray_start[r + 1]; ++i) cell[labelled.column[i]] = 0;
    }
}

}  // namespace vorlan::dealias
