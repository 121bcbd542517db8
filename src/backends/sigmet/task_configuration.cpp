// TASK_CONFIGURATION fields, offsets from its own STRUCTURE_HEADER. Only its
// first 1892 bytes (through the task name of TASK_END_INFO) must be present.
#include "backends/sigmet/task_configuration.hpp"

#include <algorithm>

#include "backends/common/byte_cursor.hpp"
#include "backends/sigmet/fields.hpp"

namespace vorlan::sigmet {
namespace {

constexpr std::uint64_t REQUIRED_BYTES = 1892;
// TASK_DSP_INFO: mask words 0, 1, 2, 3 (the word at 140 is not part of it).
constexpr std::array<std::uint64_t, 4> MASK_WORDS = {136, 144, 148, 152};
constexpr std::uint64_t PRF = 268;              // i32 Hz
constexpr std::uint64_t FIRST_BIN = 772;        // i32 cm (TASK_RANGE_INFO)
constexpr std::uint64_t LAST_BIN = 776;         // i32 cm
constexpr std::uint64_t BIN_COUNT = 782;        // u16 output bins
constexpr std::uint64_t BIN_STEP = 788;         // i32 cm
constexpr std::uint64_t ANTENNA_SCAN_MODE = 932;  // u16 (TASK_SCAN_INFO)
constexpr std::uint64_t SWEEP_COUNT = 938;      // i16
constexpr std::uint64_t WAVELENGTH = 1252;      // i32 1/100 cm (TASK_MISC_INFO)
constexpr std::uint64_t TASK_NAME = 1576;       // 12 bytes (TASK_END_INFO)

// Speed of light 299792458 m/s as the nearest float32.
constexpr float SPEED_OF_LIGHT_MPS = 299792448.0f;

// Antenna scan modes: 1 PPI sector, 2 RHI, 3 manual, 4 PPI full circle.
std::uint16_t scan_mode_code_of(std::uint16_t antenna_scan_mode) {
    switch (antenna_scan_mode) {
        case 1:
        case 4: return SCAN_MODE_PPI;
        case 2: return SCAN_MODE_RHI;
        default: return SCAN_MODE_OTHER;
    }
}

}  // namespace

Result<TaskConfiguration> read_task_configuration(std::span<const std::byte> file, std::uint64_t offset) {
    if (file.size() < offset + REQUIRED_BYTES)
        return RadarError::malformed_record(offset, "TASK_CONFIGURATION does not fit in file");
    const ByteCursor task(file.subspan(static_cast<std::size_t>(offset), REQUIRED_BYTES));

    TaskConfiguration config;
    DataMask mask{};
    for (std::size_t w = 0; w < mask.size(); ++w) mask[w] = field_at<std::uint32_t>(task, MASK_WORDS[w]);
    config.data_types = data_mask_types(mask);
    config.task_name = read_fixed_text(task.buffer().subspan(TASK_NAME, 12));
    config.scan_mode_code = scan_mode_code_of(field_at<std::uint16_t>(task, ANTENNA_SCAN_MODE));
    config.first_bin_cm = field_at<std::int32_t>(task, FIRST_BIN);
    config.last_bin_cm = field_at<std::int32_t>(task, LAST_BIN);
    config.bin_step_cm = field_at<std::int32_t>(task, BIN_STEP);
    config.bin_count = field_at<std::uint16_t>(task, BIN_COUNT);
    config.sweep_count = static_cast<std::uint16_t>(std::max<std::int16_t>(field_at<std::int16_t>(task, SWEEP_COUNT), 0));

    const std::int32_t prf = field_at<std::int32_t>(task, PRF);
    config.prf_hz = std::max(static_cast<float>(prf), 0.0f);
    const float wavelength_hundredths = std::max(static_cast<float>(field_at<std::int32_t>(task, WAVELENGTH)), 0.0f);
    config.wavelength_cm = wavelength_hundredths / 100.0f;
    if (prf <= 0) {
        config.nyquist_velocity_mps = 0.0f;
        config.unambiguous_range_m = static_cast<float>(config.last_bin_cm) / 100.0f;
    } else {
        // PRF x wavelength in metres / 4.
        config.nyquist_velocity_mps = (config.prf_hz * wavelength_hundredths) / 40000.0f;
        config.unambiguous_range_m = SPEED_OF_LIGHT_MPS / (config.prf_hz + config.prf_hz);
    }
    return config;
}

std::vector<std::uint8_t> data_mask_types(const DataMask& mask) {
    std::vector<std::uint8_t> types;
    for (unsigned n = 0; n < 128; ++n)
        if ((mask[n / 32] >> (n % 32)) & 1u) types.push_back(static_cast<std::uint8_t>(n));
    return types;
}

std::vector<float> gate_ranges(float first_m, float step_m, std::size_t count) {
    std::vector<float> ranges(count);
    for (std::size_t i = 0; i < count; ++i) ranges[i] = static_cast<float>(i) * step_m + first_m;
    return ranges;
}

}  // namespace vorlan::sigmet
