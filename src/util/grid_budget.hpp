// The cells that all grids of one read may hold together, so that memory
// follows the input: a few kilobytes of header cannot ask for gigabytes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "../errors.hpp"

namespace vorlan {

// Every read may hold this many cells whatever its size (256 MiB of float32)...
inline constexpr std::uint64_t GRID_BUDGET_BASE_CELLS = std::uint64_t{64} << 20;
// ...and this many more per byte of input. The real files of the test data
// need at most 45 (a Level III product, its level grid included; a Level II
// volume at most 17), so the bound only stops headers that ask for far more
// than the input can hold; the slope stays generous because a netCDF-4
// file's variables may be deflated while its input counts its size on disk.
inline constexpr std::uint64_t GRID_BUDGET_CELLS_PER_INPUT_BYTE = 1024;

// One read's budget: created where the read starts, from the size of its
// input (the file, the byte buffer, or the chunks together), and charged
// before each grid of the read is allocated. Thread-safe: sweeps and moments
// built on the worker pool charge the same budget.
class GridBudget {
public:
    explicit GridBudget(std::uint64_t input_bytes) noexcept;
    GridBudget(const GridBudget&) = delete;
    GridBudget& operator=(const GridBudget&) = delete;

    // Takes rows x columns cells. When that would pass the bound, takes
    // nothing and fails with DataConversion "grid (R, C) would take this read
    // past its bound of N cells (67108864 + 1024 x B input bytes)".
    Result<void> charge(std::uint64_t rows, std::uint64_t columns);

    std::uint64_t limit_cells() const noexcept { return limit_cells_; }
    std::uint64_t charged_cells() const noexcept { return charged_cells_.load(std::memory_order_relaxed); }

private:
    std::uint64_t input_bytes_;
    std::uint64_t limit_cells_;
    std::atomic<std::uint64_t> charged_cells_{0};
};

}  // namespace vorlan
