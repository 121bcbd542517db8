// Raw-to-physical conversions. Every formula is single precision in the
// order written: the exact float32 results depend on it.
#include "backends/sigmet/data_types.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace vorlan::sigmet {
namespace {

constexpr float NOT_A_VALUE = std::numeric_limits<float>::quiet_NaN();

float as_float(std::uint16_t raw) { return static_cast<float>(raw); }

}  // namespace

// Raw 0 is "no data" in every IRIS data type.
float convert_dbz8(std::uint16_t raw, float, float) {
    if (raw == 0) return NOT_A_VALUE;
    return (as_float(raw) - 64.0f) * 0.5f;
}

float convert_vel8(std::uint16_t raw, float nyquist_mps, float) {
    if (raw == 0) return NOT_A_VALUE;
    return (nyquist_mps * (as_float(raw) - 128.0f)) / 127.0f;
}

float convert_width8(std::uint16_t raw, float nyquist_mps, float) {
    if (raw == 0) return NOT_A_VALUE;
    return (nyquist_mps * as_float(raw)) * 0.00390625f;
}

float convert_zdr8(std::uint16_t raw, float, float) {
    if (raw == 0) return NOT_A_VALUE;
    return (as_float(raw) - 128.0f) * 0.0625f;
}

// Logarithmic in the signed byte: |s| 1 gives 600 x 0.25 deg/km at 1 cm,
// |s| 127 gives 0.25; the sign of the result is the opposite of the byte's.
float convert_kdp8(std::uint16_t raw, float, float wavelength_cm) {
    const unsigned b = raw & 0xFFu;
    if (b == 0 || b == 255 || wavelength_cm <= 0.0f) return NOT_A_VALUE;
    if (b == 128) return 0.0f;
    const float s = static_cast<float>(b > 128 ? static_cast<int>(b) - 256 : static_cast<int>(b));
    const float m = s > 0.0f ? -0.25f : 0.25f;
    const float e = (127.0f - std::fabs(s)) / 126.0f;
    return (std::pow(600.0f, e) * m) / wavelength_cm;
}

float convert_phidp8(std::uint16_t raw, float, float) {
    if (raw == 0) return NOT_A_VALUE;
    return ((as_float(raw) - 1.0f) * 180.0f) / 254.0f;
}

// Raw 0 is the root of a negative number: NaN.
float convert_rhohv8(std::uint16_t raw, float, float) { return std::sqrt((as_float(raw) - 1.0f) / 253.0f); }

float convert_centered16(std::uint16_t raw, float, float) {
    if (raw == 0) return NOT_A_VALUE;
    return (as_float(raw) - 32768.0f) / 100.0f;
}

float convert_width16(std::uint16_t raw, float, float) {
    if (raw == 0) return NOT_A_VALUE;
    return as_float(raw) / 100.0f;
}

float convert_rhohv16(std::uint16_t raw, float, float) {
    if (raw == 0) return NOT_A_VALUE;
    return (as_float(raw) - 1.0f) * 0x1p-16f;
}

float convert_phidp16(std::uint16_t raw, float, float) {
    if (raw == 0) return NOT_A_VALUE;
    return ((as_float(raw) - 1.0f) * 360.0f) / 65534.0f;
}

float convert_hclass(std::uint16_t raw, float, float) { return raw == 0 ? NOT_A_VALUE : as_float(raw); }

const DataTypeInfo* find_data_type(std::uint16_t code) noexcept {
    const auto low = static_cast<std::uint8_t>(code & 0xFFu);
    for (const DataTypeInfo& row : DATA_TYPES)
        if (row.code == low) return &row;
    return nullptr;
}

}  // namespace vorlan::sigmet
