// The cells that all grids of one read may hold together, so that memory
// follows the input: a few kilobytes of header cannot ask for gigabytes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "../errors.hpp"

namespace vorlan {

// A read may hold `base_cells` cells whatever its size, and
// `cells_per_input_byte` more per byte of input. A cell is a float32 grid
// value; other decoded data a read holds is charged at four bytes a cell.
struct GridBound {
    std::uint64_t base_cells;
    std::uint64_t cells_per_input_byte;
};

// Level II and SIGMET: a read charges at most 21.2 cells per input byte in
// the test data (KLOT20220317_000842_V06, its decoded radials included;
// SIGMET at most 5.3), and a small input at most 6.4 M cells (a 118 KB
// Level II volume padded). 28 cells per byte and 8 Mi cells whatever the
// size keep a read, with its input and its workers' record buffers, within
// 256 MiB + 128 x its input bytes.
inline constexpr GridBound LEVEL2_GRID_BOUND{std::uint64_t{8} << 20, 28};
inline constexpr GridBound SIGMET_GRID_BOUND{std::uint64_t{8} << 20, 28};
// Level III products are small: at most 0.9 M cells (value and level grids)
// in the test data, so a product at its gate cap needs the input to match.
inline constexpr GridBound LEVEL3_GRID_BOUND{std::uint64_t{4} << 20, 28};
// CfRadial1 keeps a generous slope: a netCDF-4 file's variables may be
// deflated while its input counts its size on disk.
inline constexpr GridBound CFRADIAL1_GRID_BOUND{std::uint64_t{64} << 20, 1024};

// One read's budget: created where the read starts, from its format's bound
// and the size of its input (the file, the byte buffer, or the chunks
// together), and charged before each grid of the read is allocated.
// Thread-safe: sweeps and moments built on the worker pool charge the same
// budget.
class GridBudget {
public:
    GridBudget(GridBound bound, std::uint64_t input_bytes) noexcept;
    GridBudget(const GridBudget&) = delete;
    GridBudget& operator=(const GridBudget&) = delete;

    // Takes rows x columns cells. When that would pass the bound, takes
    // nothing and fails with DataConversion "grid (R, C) would take this read
    // past its bound of N cells (BASE + SLOPE x B input bytes)".
    Result<void> charge(std::uint64_t rows, std::uint64_t columns);

    // Takes the cells that `bytes` of other decoded data fill (rounded up),
    // failing as charge does with "`what` (N bytes) would take ...".
    Result<void> charge_bytes(std::uint64_t bytes, std::string_view what);

    std::uint64_t limit_cells() const noexcept { return limit_cells_; }
    std::uint64_t charged_cells() const noexcept { return charged_cells_.load(std::memory_order_relaxed); }

private:
    bool take(std::uint64_t cells) noexcept;
    RadarError refusal(const std::string& what) const;

    GridBound bound_;
    std::uint64_t input_bytes_;
    std::uint64_t limit_cells_;
    std::atomic<std::uint64_t> charged_cells_{0};
};

}  // namespace vorlan
