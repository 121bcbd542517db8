// A parsed IRIS RAW file to the shared volume record, sweeps built in
// parallel.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "backends/sigmet/raw_sweeps.hpp"
#include "backends/sigmet/sigmet_file.hpp"
#include "errors.hpp"
#include "records.hpp"
#include "util/grid_budget.hpp"

namespace vorlan::sigmet {

// Every data type code that delivered a ray (empty ones too) at any slot of
// `sweep`, in DATA_TYPES order.
std::vector<std::uint8_t> present_codes(const RawSweep& sweep);

// The metadata, then every sweep built on the worker pool from the codes
// present in that sweep. Every sweep is charged to `budget` first, in sweep
// order: the first one that fails (charge_sigmet_sweep) fails the whole
// volume before any is built. Releases `file` once done; the buffer it
// borrows must live until then.
Result<VolumeData> build_sigmet_volume(SigmetFile file, std::string_view source, GridBudget& budget);

}  // namespace vorlan::sigmet
