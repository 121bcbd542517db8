// Rows of moment variables read ahead for small sweeps: each library read
// costs some tens of microseconds whatever its size, which dominates a file
// of hundreds of one-ray sweeps unless their rows come from one read.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "backends/cfradial1/variables.hpp"
#include "errors.hpp"
#include "util/grid.hpp"

namespace vorlan::cfradial1 {

class MomentRowCache {
public:
    // As read_cfradial1_moment_grid, the same values and errors; a small
    // sweep's rows come from a block read ahead once per variable, while
    // the blocks together stay within a fixed number of cells.
    Result<Grid<float>> read(const Variable& variable, std::size_t start, std::size_t end, std::size_t gates);

private:
    struct Block {
        std::size_t first_row = 0;
        std::size_t rows = 0;
        std::size_t gates = 0;
        std::vector<float> values;
    };
    std::unordered_map<int, Block> blocks_;  // by variable id
    std::size_t cached_cells_ = 0;           // of every block
};

}  // namespace vorlan::cfradial1
