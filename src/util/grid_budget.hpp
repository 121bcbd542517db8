// The cells that all grids of one read may hold together, so that memory
// follows the input: a few kilobytes of header cannot ask for gigabytes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "../errors.hpp"

namespace vorlan {

// A read may hold `base_cells` cells whatever its size, and
// `cells_per_input_byte` more per byte of input, up to `ceiling_cells`. A
// cell is a float32 grid value; other decoded data a read holds is charged at
// four bytes a cell.
struct GridBound {
    std::uint64_t base_cells;
    std::uint64_t cells_per_input_byte;
    std::uint64_t ceiling_cells = std::numeric_limits<std::uint64_t>::max();
};

// Level II, SIGMET and Level III. Compressed size says little of a volume's
// grids: echo-free gates pack into almost nothing (bzip2 in Level II,
// run-length codes in SIGMET). Measured charges per input byte, decoded
// radials included: a Level II volume with echo everywhere at most 21.2
// (KLOT20220317_000842_V06), the same with every gate zeroed 260, and a
// 28-sweep echo-free volume larger than the largest scan strategy (VCP 215
// with three more 0.5 deg cuts) 259, 136 M cells from 526 KB; SIGMET 5.6,
// 34 with every ray zeroed (the walk's lists included); Level III 44, within the base. The ceiling of
// 256 Mi cells (1 GiB of grids) is twice that largest volume's charge and
// keeps crafted input under 1.5 GiB with eight workers (padded one-radial
// sweeps meet it at about 1,010 MiB); the slope makes small ones fail sooner.
inline constexpr GridBound RADAR_GRID_BOUND{std::uint64_t{64} << 20, 1024, std::uint64_t{256} << 20};
// CfRadial1 has no ceiling: its files are written uncompressed or deflated
// per variable and may hold any number of sweeps.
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
    ~GridBudget();

    // Takes rows x columns cells. When that would pass the bound, takes
    // nothing and fails with DataConversion "grid (R, C) would take this read
    // past its bound of N cells (BASE + SLOPE x B input bytes, at most
    // CEILING)" (no ceiling named where the bound has none).
    Result<void> charge(std::uint64_t rows, std::uint64_t columns);

    // Takes the cells that `bytes` of other decoded data fill (rounded up),
    // failing as charge does with "`what` (N bytes) would take ...".
    Result<void> charge_bytes(std::uint64_t bytes, std::string_view what);

    // Counts `bytes` the caller asked for by size (a per-moment decoder's
    // output array) as charged for a BudgetObserver, without taking them
    // from the bound: the caller chose them, the input did not.
    void count_requested(std::uint64_t bytes) noexcept;

    std::uint64_t limit_cells() const noexcept { return limit_cells_; }
    std::uint64_t input_bytes() const noexcept { return input_bytes_; }
    std::uint64_t charged_cells() const noexcept { return charged_cells_.load(std::memory_order_relaxed); }

    // The budget as a parallel step charging it found it (charging_step.hpp),
    // held until the step ends. Only the outermost step marks it: any other
    // runs in the items of that one.
    class StepMark {
    public:
        explicit StepMark(GridBudget& budget) noexcept;
        StepMark(const StepMark&) = delete;
        StepMark& operator=(const StepMark&) = delete;
        ~StepMark();

        bool outermost() const noexcept { return outermost_; }
        // Whether a charge was refused since the mark.
        bool refused() const noexcept;
        // Sets the charge back to the mark's; nothing charged since may be alive.
        void rewind() noexcept;

    private:
        GridBudget& budget_;
        bool outermost_;
        std::uint64_t charged_cells_;
        std::uint64_t refusals_;
    };

    // Counts the cells the calling thread takes from any budget while it is
    // alive, so that an item of a parallel step knows what it charged.
    class ThreadTally {
    public:
        ThreadTally() noexcept;
        ThreadTally(const ThreadTally&) = delete;
        ThreadTally& operator=(const ThreadTally&) = delete;
        ~ThreadTally();

        std::uint64_t cells() const noexcept { return cells_; }

    private:
        friend class GridBudget;
        std::uint64_t cells_ = 0;
        ThreadTally* outer_;
    };

private:
    bool take(std::uint64_t cells) noexcept;
    void set_charged(std::uint64_t cells) noexcept;
    RadarError refusal(const std::string& what);

    GridBound bound_;
    std::uint64_t input_bytes_;
    std::uint64_t limit_cells_;
    std::atomic<std::uint64_t> charged_cells_{0};
    std::atomic<std::uint64_t> refusals_{0};
    std::atomic<bool> step_marked_{false};
};

// Sees every budget open, charge (and give back, when a step is rewound) and
// close, so that a test or fuzz executable can hold what a call really
// allocates to what it charged. The module sets none.
class BudgetObserver {
public:
    virtual void opened(const GridBudget& budget) noexcept = 0;
    // A charge, a give-back (negative) or bytes counted as requested.
    virtual void charged(std::int64_t bytes) noexcept = 0;
    virtual void closed(const GridBudget& budget) noexcept = 0;

protected:
    ~BudgetObserver() = default;
};

// Sets the process's observer (null for none); set it before any budget opens.
void observe_budgets(BudgetObserver* observer) noexcept;

}  // namespace vorlan
