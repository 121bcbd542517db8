// TASK_CONFIGURATION: data mask, PRF, range bins, scan mode, sweep count,
// wavelength and task name, with the values derived from them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "errors.hpp"

namespace vorlan::sigmet {

// Scan mode codes as kept: 0 PPI, 1 RHI, 2 other.
inline constexpr std::uint16_t SCAN_MODE_PPI = 0;
inline constexpr std::uint16_t SCAN_MODE_RHI = 1;
inline constexpr std::uint16_t SCAN_MODE_OTHER = 2;

struct TaskConfiguration {
    std::vector<std::uint8_t> data_types;  // recorded data type codes, ascending
    std::string task_name;
    std::uint16_t scan_mode_code = SCAN_MODE_OTHER;
    float prf_hz = 0.0f;           // negative read as 0
    float wavelength_cm = 0.0f;    // negative read as 0
    float nyquist_velocity_mps = 0.0f;
    float unambiguous_range_m = 0.0f;
    std::int32_t first_bin_cm = 0;
    std::int32_t last_bin_cm = 0;
    std::int32_t bin_step_cm = 0;
    std::uint16_t sweep_count = 0;  // negative read as 0
    std::uint16_t bin_count = 0;
};

// A 128-bit data mask: word n holds the bits of data types 32n..32n+31.
using DataMask = std::array<std::uint32_t, 4>;

// The task configuration at `offset` of `file`. MalformedRecord at `offset`
// when the file ends before its first 1892 bytes.
Result<TaskConfiguration> read_task_configuration(std::span<const std::byte> file, std::uint64_t offset);

// The set bit numbers of `mask`, ascending.
std::vector<std::uint8_t> data_mask_types(const DataMask& mask);

// Element i = float32(i) x step + first, in single precision.
std::vector<float> gate_ranges(float first_m, float step_m, std::size_t count);

}  // namespace vorlan::sigmet
