/*
 * Groups consecutive records shorter than 32 bytes into runs of at most 256, while every other
 * record stands alone.
 */
#include "record_runs.hpp"

namespace vorlan::nexrad {

std::vector<std::size_t> record_run_starts(std::span<const RecordSpan> records) {
    std::vector<std::size_t> starts;
    bool in_run = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const bool blockless = records[i].payload.size() < BLOCKLESS_PAYLOAD_BYTES;
        // Example: payload sizes 10, 10, 100, 10 give starts 0, 2, 3, 4.
        if (!(in_run && blockless && i - starts.back() < RUN_RECORDS)) starts.push_back(i);
        in_run = blockless;
    }
    starts.push_back(records.size());
    return starts;
}

}  // namespace vorlan::nexrad
