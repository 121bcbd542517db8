// A whole IRIS RAW product file parsed: site, task facts, range axis and
// raw sweeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "backends/sigmet/raw_sweeps.hpp"
#include "backends/sigmet/ray_bins.hpp"
#include "errors.hpp"
#include "util/charged_allocator.hpp"
#include "util/datetime.hpp"
#include "util/grid_budget.hpp"

namespace vorlan::sigmet {

struct SigmetFile {
    std::string site_name;
    std::string iris_version;
    std::string task_name;
    std::vector<float> ranges;  // metres, one per output bin
    ChargedVector<RawSweep> sweeps;  // charged to the read's budget
    RaySource ray_source;  // borrows the parsed buffer: the sweeps' bins lie there
    double latitude_deg = 0.0;
    double longitude_deg = 0.0;
    double altitude_m = 0.0;
    std::uint16_t scan_mode_code = 0;  // 0 PPI, 1 RHI, 2 other
    UtcDateTime volume_start;
    float nyquist_velocity_mps = 0.0f;
    float prf_hz = 0.0f;
    float unambiguous_range_m = 0.0f;

    explicit SigmetFile(ChargedVector<RawSweep> walked) : sweeps(std::move(walked)) {}
};

// Parses the whole file held in `file`: layout, ingest header, task
// configuration, then every sweep with all its rays, what the walk keeps
// charged to `budget`, which must outlive the result. The first failing step
// decides the error. Reads `file` only; the result borrows it for building
// the sweeps.
Result<SigmetFile> parse_sigmet_file(std::span<const std::byte> file, GridBudget& budget);

}  // namespace vorlan::sigmet
