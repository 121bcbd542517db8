// Rows of moment variables read ahead for small sweeps: each library read
// costs some tens of microseconds whatever its size, which dominates a file
// of hundreds of one-ray sweeps unless their rows come from one read.
#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>

#include "backends/cfradial1/variables.hpp"
#include "errors.hpp"
#include "util/charged_allocator.hpp"
#include "util/grid.hpp"

namespace vorlan::cfradial1 {

// Its blocks are charged to the budget of the read it serves, each time one
// is read.
class MomentRowCache {
public:
    explicit MomentRowCache(GridBudget& budget);

    // As read_cfradial1_moment_grid, the same values and errors; a small
    // sweep's rows come from a block read ahead once per variable, while
    // the blocks together stay within a fixed number of cells.
    Result<Grid<float>> read(const Variable& variable, std::size_t start, std::size_t end, std::size_t gates);

private:
    struct Block {
        // Declared so that the map never asks for a Block made from nothing.
        Block(std::size_t first_row, std::size_t rows, std::size_t gates, ChargedVector<float> values)
            : first_row(first_row), rows(rows), gates(gates), values(std::move(values)) {}

        std::size_t first_row;
        std::size_t rows;
        std::size_t gates;
        ChargedVector<float> values;
    };
    using Blocks = std::unordered_map<int, Block, std::hash<int>, std::equal_to<int>,
                                      ChargedAllocator<std::pair<const int, Block>>>;

    GridBudget& budget_;
    Blocks blocks_;              // by variable id
    std::size_t cached_cells_ = 0;  // of every block
};

}  // namespace vorlan::cfradial1
