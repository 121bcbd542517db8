// The rays at one position of a sweep's word stream, one per data header:
// their run-length codes read, where their literal runs lie kept, and the
// geometry of the first data type's ray.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "backends/sigmet/data_header.hpp"
#include "backends/sigmet/raw_sweeps.hpp"
#include "backends/sigmet/record_words.hpp"
#include "backends/sigmet/room_ahead.hpp"
#include "errors.hpp"
#include "util/charged_allocator.hpp"
#include "util/grid_budget.hpp"

namespace vorlan::sigmet {

// What one ray position of the stream held.
enum class RayPosition { NothingRead, Empty, Written };

// One ray position as decoded: what each data header delivered there and
// the geometry its first data header gave.
struct PositionRays {
    RayPosition outcome = RayPosition::NothingRead;
    RawRay geometry;
    std::vector<CodedRay> by_header;
};

// A sweep's literal runs as the expansion of its rays appends them, their
// room grown as make_room grows it.
class RunList {
public:
    RunList(ChargedVector<LiteralRun>& runs, std::size_t first_room) noexcept : runs_(runs), first_room_(first_room) {}

    std::size_t size() const noexcept { return runs_.size(); }
    void drop_from(std::size_t first) { runs_.resize(first); }
    void append(const LiteralRun& run) {
        if (runs_.size() == runs_.capacity()) make_room(runs_, runs_.size() + 1, first_room_);
        runs_.push_back(run);
    }

private:
    ChargedVector<LiteralRun>& runs_;
    std::size_t first_room_;
};

// Ray words: 0 azimuth at start, 1 elevation at start, 2 azimuth at end, 3
// elevation at end, 4 bins, 5 seconds since the sweep start, then the bins.
class PositionDecoder {
public:
    // For rays of `bin_count` bins; what it keeps aside is charged to `budget`.
    PositionDecoder(std::size_t bin_count, GridBudget& budget);

    // Decodes the rays of every data type at one ray position into `rays`,
    // their literal runs appended to `runs` (a refused growth is thrown as
    // BudgetRefusal). Only the run-length codes and the first data type's
    // ray header are read. A ray cut by the next sweep's record, and zeros
    // that run to the end of the file, are the writer's padding, not data:
    // the words end there and the ray is dropped. Fails as expand_ray does.
    Result<void> decode_position(RecordWords& words, std::span<const DataHeader> headers, PositionRays& rays,
                                 RunList& runs);

    // Reads on over the positions a counted sweep leaves empty after its
    // last ray, which may spill into a continuation record; stops, without
    // moving, before anything else.
    void skip_empty_positions(RecordWords& words, std::span<const DataHeader> headers);

private:
    std::size_t buffer_words_;
    PositionRays scratch_;
    ChargedVector<LiteralRun> scratch_run_list_;
    RunList scratch_runs_;
};

}  // namespace vorlan::sigmet
