// Header stage, then the sweep walk.
#include "backends/sigmet/sigmet_file.hpp"

#include "backends/sigmet/ingest_header.hpp"
#include "backends/sigmet/product_header.hpp"
#include "backends/sigmet/task_configuration.hpp"

namespace vorlan::sigmet {

// Parses a whole IRIS RAW file in a fixed order: the file layout, then the ingest header at its
// ingest base, then the task configuration at a fixed offset past that base, then the sweep walk.
// The walk's setup comes from the layout's raw data start and the task's sweep and bin counts,
// Nyquist velocity, wavelength and data types. The first failing step returns its error.
Result<SigmetFile> parse_sigmet_file(std::span<const std::byte> file, GridBudget& budget) {
    VORLAN_TRY_ASSIGN(layout, read_file_layout(file));
    VORLAN_TRY_ASSIGN(ingest, read_ingest_header(file, layout.ingest_base));
    VORLAN_TRY_ASSIGN(task, read_task_configuration(file, layout.ingest_base + TASK_CONFIGURATION_OFFSET));

    const SweepWalkSetup setup{layout.raw_data_start, task.sweep_count,           task.bin_count,
                               task.nyquist_velocity_mps, task.wavelength_cm, task.data_types};
    VORLAN_TRY_ASSIGN(sweeps, read_raw_sweeps(file, setup, budget));
    SigmetFile parsed(std::move(sweeps));
    parsed.site_name = std::move(ingest.site_name);
    parsed.iris_version = std::move(ingest.iris_version);
    parsed.task_name = std::move(task.task_name);
    // The task's first bin and bin step are in centimetres and are divided by 100 to give metres:
    // 12500 cm becomes 125 m.
    parsed.ranges = gate_ranges(static_cast<float>(task.first_bin_cm) / 100.0f,
                                static_cast<float>(task.bin_step_cm) / 100.0f, task.bin_count);
    parsed.latitude_deg = ingest.latitude_deg;
    parsed.longitude_deg = ingest.longitude_deg;
    parsed.altitude_m = ingest.altitude_m;
    parsed.scan_mode_code = task.scan_mode_code;
    parsed.volume_start = ingest.volume_start;
    parsed.nyquist_velocity_mps = task.nyquist_velocity_mps;
    parsed.prf_hz = task.prf_hz;
    parsed.unambiguous_range_m = task.unambiguous_range_m;
    // The ray source keeps `file` itself, so that buffer must outlive the returned SigmetFile.
    parsed.ray_source = RaySource{file, task.bin_count, task.nyquist_velocity_mps, task.wavelength_cm};
    return parsed;
}

}  // namespace vorlan::sigmet
