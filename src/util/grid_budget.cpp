// The per-read grid budget: one atomic counter against one bound.
#include "grid_budget.hpp"

#include <limits>
#include <string>

#include "text.hpp"

namespace vorlan {
namespace {

constexpr std::uint64_t MAX_CELLS = std::numeric_limits<std::uint64_t>::max();

std::uint64_t limit_for(std::uint64_t input_bytes) noexcept {
    if (input_bytes > (MAX_CELLS - GRID_BUDGET_BASE_CELLS) / GRID_BUDGET_CELLS_PER_INPUT_BYTE) return MAX_CELLS;
    return GRID_BUDGET_BASE_CELLS + GRID_BUDGET_CELLS_PER_INPUT_BYTE * input_bytes;
}

}  // namespace

GridBudget::GridBudget(std::uint64_t input_bytes) noexcept
    : input_bytes_(input_bytes), limit_cells_(limit_for(input_bytes)) {}

Result<void> GridBudget::charge(std::uint64_t rows, std::uint64_t columns) {
    const bool representable = columns == 0 || rows <= MAX_CELLS / columns;
    const std::uint64_t cells = representable ? rows * columns : MAX_CELLS;
    std::uint64_t charged = charged_cells_.load(std::memory_order_relaxed);
    while (representable && cells <= limit_cells_ - charged) {
        if (charged_cells_.compare_exchange_weak(charged, charged + cells, std::memory_order_relaxed)) return Ok{};
    }
    return RadarError::data_conversion("grid " + format_shape(rows, columns) + " would take this read past its bound of " +
                                       std::to_string(limit_cells_) + " cells (" + std::to_string(GRID_BUDGET_BASE_CELLS) +
                                       " + " + std::to_string(GRID_BUDGET_CELLS_PER_INPUT_BYTE) + " x " +
                                       std::to_string(input_bytes_) + " input bytes)");
}

}  // namespace vorlan
