// The sweeps walked in parallel from the openings their records' numbers
// give, each used where the chain of sweeps before it arrives.
#include "backends/sigmet/raw_sweeps.hpp"

#include <optional>

#include "backends/sigmet/product_header.hpp"
#include "backends/sigmet/record_words.hpp"
#include "backends/sigmet/sweep_walk.hpp"
#include "util/charging_step.hpp"
#include "util/pool.hpp"

namespace vorlan::sigmet {
namespace {

// Where each sweep would open if the writer numbered every record: sweep 0 at
// the first raw data record, sweep k at the first later record numbered k + 1.
ChargedVector<std::uint64_t> numbered_openings(std::span<const std::byte> file, const SweepWalkSetup& setup,
                                               GridBudget& budget) {
    auto openings = charged_vector<std::uint64_t>(budget, "sweep openings");
    std::uint64_t record = setup.raw_data_start;
    for (std::uint32_t k = 0; k < setup.sweep_count && record + RECORD_HEADER_BYTES <= file.size(); ++k) {
        if (k > 0) {
            const auto number = static_cast<std::int16_t>(k + 1);
            do record += RECORD_BYTES;
            while (record + RECORD_HEADER_BYTES <= file.size() && sweep_number_at(file, record) != number);
            if (record + RECORD_HEADER_BYTES > file.size()) break;
        }
        openings.push_back(record);
    }
    return openings;
}

// A walk from a guessed opening, kept whatever its outcome (a refusal too):
// it counts only where the walk of the sweeps before it arrives there.
struct GuessedWalk {
    std::optional<RadarError> error;
    WalkedSweep walked;
};

GuessedWalk walk_from_guess(std::span<const std::byte> file, const SweepWalkSetup& setup, std::uint32_t k,
                            std::uint64_t opening, GridBudget& budget) {
    auto walked = refusals_as_errors([&] { return walk_sweep(file, setup, k, opening, budget); });
    if (!walked) return GuessedWalk{std::move(walked).error(), {}};
    return GuessedWalk{std::nullopt, std::move(walked).value()};
}

// A sweep opens where the one before it ends, so the walk is a chain; but
// where records carry their sweep's number the openings can be found first
// and the sweeps walked in parallel from them. Each walk is used only where
// the chain reaches its opening; from the first that it does not reach, the
// sweeps are walked one after another.
Result<ChargedVector<RawSweep>> walk_sweeps(std::span<const std::byte> file, const SweepWalkSetup& setup,
                                            GridBudget& budget) {
    const ChargedVector<std::uint64_t> openings = numbered_openings(file, setup, budget);
    auto guessed = charged_vector<GuessedWalk>(budget, "sweep walks");
    guessed.resize(openings.size());
    auto sweeps = charged_vector<RawSweep>(budget, "walked sweeps");
    sweeps.reserve(openings.size());
    // The walk reads each byte about once, as a grid's build writes one: the
    // same size pays for the workers.
    VORLAN_TRY((pool::for_each_index<RadarError>(
        openings.size(),
        [&](std::size_t k) -> Result<void> {
            guessed[k] = walk_from_guess(file, setup, static_cast<std::uint32_t>(k), openings[k], budget);
            return Ok{};
        },
        pool::spread_for_grid_bytes(file.size()))));
    std::uint64_t record = setup.raw_data_start;
    for (std::uint32_t k = 0; k < setup.sweep_count; ++k) {
        WalkedSweep walked;
        if (k < guessed.size() && openings[k] == record) {
            if (guessed[k].error) return std::move(*guessed[k].error);
            walked = std::move(guessed[k].walked);
        } else {
            guessed.clear();
            VORLAN_TRY_ASSIGN(next, walk_sweep(file, setup, k, record, budget));
            walked = std::move(next);
        }
        if (!walked.sweep) break;
        sweeps.push_back(std::move(*walked.sweep));
        record = walked.next_record;
    }
    return sweeps;
}

}  // namespace

const DataTypeRays* RawSweep::rays_of(std::uint8_t code) const noexcept {
    for (const DataTypeRays& rays : data_types)
        if (rays.code == code) return &rays;
    return nullptr;
}

// Charged while walking, so where the budget refuses one walk, which one
// hangs on the order the workers took them in: a refused walk runs again
// in order.
Result<ChargedVector<RawSweep>> read_raw_sweeps(std::span<const std::byte> file, const SweepWalkSetup& setup,
                                                GridBudget& budget) {
    return run_charging_step(budget,
                             [&] { return refusals_as_errors([&] { return walk_sweeps(file, setup, budget); }); });
}

}  // namespace vorlan::sigmet
