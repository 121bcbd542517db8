// The per-read grid budget: one atomic counter against one bound.
#include "grid_budget.hpp"

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>

#include "text.hpp"

namespace vorlan {
namespace {

constexpr std::uint64_t MAX_CELLS = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t BYTES_PER_CELL = sizeof(float);

// Gives base + slope x input bytes, capped at the ceiling; when that sum would not fit in 64 bits
// it returns the ceiling directly. With RADAR_GRID_BOUND and 1000 input bytes the limit is 64 Mi +
// 1,024,000 cells, under the 256 Mi ceiling.
std::uint64_t limit_for(GridBound bound, std::uint64_t input_bytes) noexcept {
    if (bound.cells_per_input_byte != 0 && input_bytes > (MAX_CELLS - bound.base_cells) / bound.cells_per_input_byte)
        return bound.ceiling_cells;
    return std::min(bound.ceiling_cells, bound.base_cells + bound.cells_per_input_byte * input_bytes);
}

std::atomic<BudgetObserver*> observer{nullptr};

// The innermost live ThreadTally on this thread; each tally links through outer_ to the one it
// hides.
thread_local GridBudget::ThreadTally* thread_tally = nullptr;

void report_charge(std::uint64_t cells, bool taken) noexcept {
    BudgetObserver* seen = observer.load(std::memory_order_relaxed);
    if (seen == nullptr) return;
    // Cells are reported as bytes at four per cell, negative for a give-back.
    const auto bytes = static_cast<std::int64_t>(cells * BYTES_PER_CELL);
    seen->charged(taken ? bytes : -bytes);
}

std::string ceiling_text(GridBound bound) {
    return bound.ceiling_cells == MAX_CELLS ? std::string() : ", at most " + std::to_string(bound.ceiling_cells);
}

}  // namespace

void observe_budgets(BudgetObserver* budget_observer) noexcept { observer.store(budget_observer); }

GridBudget::GridBudget(GridBound bound, std::uint64_t input_bytes) noexcept
    : bound_(bound), input_bytes_(input_bytes), limit_cells_(limit_for(bound, input_bytes)) {
    if (BudgetObserver* seen = observer.load(std::memory_order_relaxed)) seen->opened(*this);
}

GridBudget::~GridBudget() {
    if (BudgetObserver* seen = observer.load(std::memory_order_relaxed)) seen->closed(*this);
}

bool GridBudget::take(std::uint64_t cells) noexcept {
    std::uint64_t charged = charged_cells_.load(std::memory_order_relaxed);
    // Comparing cells against limit minus charged avoids computing charged + cells, which could
    // wrap. A failed compare-exchange reloads charged, and the test runs again.
    while (cells <= limit_cells_ - charged) {
        if (charged_cells_.compare_exchange_weak(charged, charged + cells, std::memory_order_relaxed)) {
            report_charge(cells, true);
            // Every nested tally on this thread gets the cells, so an outer item's tally includes
            // what its inner ones counted.
            for (ThreadTally* tally = thread_tally; tally != nullptr; tally = tally->outer_) tally->cells_ += cells;
            return true;
        }
    }
    return false;
}

RadarError GridBudget::refusal(const std::string& what) {
    // Counting the refusal is what lets a StepMark see it through refused().
    refusals_.fetch_add(1, std::memory_order_relaxed);
    return RadarError::data_conversion(what + " would take this read past its bound of " +
                                       std::to_string(limit_cells_) + " cells (" + std::to_string(bound_.base_cells) +
                                       " + " + std::to_string(bound_.cells_per_input_byte) + " x " +
                                       std::to_string(input_bytes_) + " input bytes" + ceiling_text(bound_) + ")");
}

Result<void> GridBudget::charge(std::uint64_t rows, std::uint64_t columns) {
    // A rows x columns product past 64 bits is refused without calling take.
    const bool representable = columns == 0 || rows <= MAX_CELLS / columns;
    if (representable && take(rows * columns)) return Ok{};
    return refusal("grid " + format_shape(rows, columns));
}

Result<void> GridBudget::charge_bytes(std::uint64_t bytes, std::string_view what) {
    // Bytes round up to whole cells: 5 bytes take 2 cells.
    if (take(bytes / BYTES_PER_CELL + (bytes % BYTES_PER_CELL != 0))) return Ok{};
    return refusal(std::string(what) + " (" + std::to_string(bytes) + " bytes)");
}

void GridBudget::count_requested(std::uint64_t bytes) noexcept {
    if (BudgetObserver* seen = observer.load(std::memory_order_relaxed)) seen->charged(static_cast<std::int64_t>(bytes));
}

// Pushes this tally on the thread's stack, and the destructor pops it, so tallies on one thread
// must end in the reverse order they began.
GridBudget::ThreadTally::ThreadTally() noexcept : outer_(thread_tally) { thread_tally = this; }

GridBudget::ThreadTally::~ThreadTally() { thread_tally = outer_; }

// exchange returns the flag's old value, so only a mark made while none is set is outermost, and
// only that mark clears the flag in its destructor.
GridBudget::StepMark::StepMark(GridBudget& budget) noexcept
    : budget_(budget),
      outermost_(!budget.step_marked_.exchange(true)),
      charged_cells_(budget.charged_cells()),
      refusals_(budget.refusals_.load(std::memory_order_relaxed)) {}

GridBudget::StepMark::~StepMark() {
    if (outermost_) budget_.step_marked_.store(false);
}

bool GridBudget::StepMark::refused() const noexcept {
    return budget_.refusals_.load(std::memory_order_relaxed) != refusals_;
}

void GridBudget::StepMark::rewind() noexcept { budget_.set_charged(charged_cells_); }

void GridBudget::set_charged(std::uint64_t cells) noexcept {
    // The change is reported with its direction: moving from 100 to 40 cells reports 60 cells
    // given back.
    const std::uint64_t before = charged_cells_.exchange(cells, std::memory_order_relaxed);
    report_charge(before > cells ? before - cells : cells - before, cells > before);
}

}  // namespace vorlan
