// Reading small sweeps' moment rows out of blocks read ahead.
#include "backends/cfradial1/row_cache.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "backends/cfradial1/moment.hpp"

namespace vorlan::cfradial1 {
namespace {

// Below this many cells (256 KB of float32) a sweep's own read costs more in
// library overhead than copying its rows out of a block.
constexpr std::size_t SMALL_SWEEP_CELLS = std::size_t{1} << 16;
// A block holds up to this many cells (1 MB) per variable.
constexpr std::size_t BLOCK_CELLS = std::size_t{1} << 18;
// All blocks together hold at most this many cells (64 MB): past them a
// sweep reads its own rows. A netCDF-4 file can declare thousands of moments
// whose blocks, of chunks never written, cost it no byte.
constexpr std::size_t MAX_CACHED_CELLS = std::size_t{1} << 24;

constexpr const char* READ_AHEAD = "moment rows read ahead";

}  // namespace

MomentRowCache::MomentRowCache(GridBudget& budget)
    : budget_(budget), blocks_(0, std::hash<int>{}, std::equal_to<int>{}, Blocks::allocator_type(budget, READ_AHEAD)) {}

Result<Grid<float>> MomentRowCache::read(const Variable& variable, std::size_t start, std::size_t end,
                                         std::size_t gates) {
    const std::size_t rays = end + 1 - start;
    const std::size_t stored_rows = variable.lengths.empty() ? 0 : variable.lengths[0];
    if (rays == 0 || gates == 0 || rays * gates >= SMALL_SWEEP_CELLS || end >= stored_rows)
        return read_cfradial1_moment_grid(variable, start, end, gates);

    auto found = blocks_.find(variable.id);
    // An empty block marks a variable whose block could not be read.
    if (found != blocks_.end() && found->second.values.empty())
        return read_cfradial1_moment_grid(variable, start, end, gates);
    const bool held = found != blocks_.end() && found->second.gates == gates && start >= found->second.first_row &&
                      end < found->second.first_row + found->second.rows;
    if (!held) {
        const std::size_t rows = std::min(stored_rows - start, std::max(rays, BLOCK_CELLS / gates));
        const std::size_t replaced = found == blocks_.end() ? 0 : found->second.values.size();
        if (cached_cells_ - replaced + rows * gates > MAX_CACHED_CELLS)
            return read_cfradial1_moment_grid(variable, start, end, gates);
        if (found != blocks_.end()) blocks_.erase(found);
        cached_cells_ -= replaced;
        Block block{start, rows, gates, charged_vector<float>(budget_, READ_AHEAD)};
        block.values.resize(rows * gates);
        const std::array<std::size_t, 2> first{start, 0};
        const std::array<std::size_t, 2> count{rows, gates};
        if (!read_slab(variable, first, count, block.values.data())) {
            blocks_.insert_or_assign(variable.id, Block{0, 0, gates, charged_vector<float>(budget_, READ_AHEAD)});
            return read_cfradial1_moment_grid(variable, start, end, gates);
        }
        cached_cells_ += block.values.size();
        found = blocks_.insert_or_assign(variable.id, std::move(block)).first;
    }
    const Block& block = found->second;
    auto grid = Grid<float>::uninitialized(rays, gates);
    std::memcpy(grid.data(), block.values.data() + (start - block.first_row) * gates, rays * gates * sizeof(float));
    return grid;
}

}  // namespace vorlan::cfradial1
