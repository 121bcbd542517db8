// Raw-to-physical conversions of the IRIS data types. Every formula is
// single precision in the order written: the exact float32 results depend
// on it. Inline, so that a loop over a ray's bins can inline them.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vorlan::sigmet {

// Raw bin value (one byte for 8-bit bins, the whole word for 16-bit bins),
// Nyquist velocity (m/s) and wavelength (cm) to a physical value; raw 0
// ("no data") gives NaN.
using Converter = float (*)(std::uint16_t raw, float nyquist_mps, float wavelength_cm);

namespace detail {

inline constexpr float NOT_A_VALUE = std::numeric_limits<float>::quiet_NaN();

inline float as_float(std::uint16_t raw) { return static_cast<float>(raw); }

// `value`, or NaN where raw is 0, selected without a branch, so that a loop
// over 16-bit bins can run in vector registers.
inline float nan_where_zero(std::uint16_t raw, float value) {
    const std::uint32_t keep = 0u - static_cast<std::uint32_t>(raw != 0);
    return std::bit_cast<float>((std::bit_cast<std::uint32_t>(value) & keep) |
                                (std::bit_cast<std::uint32_t>(NOT_A_VALUE) & ~keep));
}

}  // namespace detail

// Raw 0 is "no data" in every IRIS data type.
inline float convert_dbz8(std::uint16_t raw, float, float) {
    if (raw == 0) return detail::NOT_A_VALUE;
    return (detail::as_float(raw) - 64.0f) * 0.5f;
}

inline float convert_vel8(std::uint16_t raw, float nyquist_mps, float) {
    if (raw == 0) return detail::NOT_A_VALUE;
    return (nyquist_mps * (detail::as_float(raw) - 128.0f)) / 127.0f;
}

inline float convert_width8(std::uint16_t raw, float nyquist_mps, float) {
    if (raw == 0) return detail::NOT_A_VALUE;
    return (nyquist_mps * detail::as_float(raw)) * 0.00390625f;
}

inline float convert_zdr8(std::uint16_t raw, float, float) {
    if (raw == 0) return detail::NOT_A_VALUE;
    return (detail::as_float(raw) - 128.0f) * 0.0625f;
}

// Logarithmic in the signed byte: |s| 1 gives 600 x 0.25 deg/km at 1 cm,
// |s| 127 gives 0.25; the sign of the result is the opposite of the byte's.
inline float convert_kdp8(std::uint16_t raw, float, float wavelength_cm) {
    const unsigned b = raw & 0xFFu;
    if (b == 0 || b == 255 || wavelength_cm <= 0.0f) return detail::NOT_A_VALUE;
    if (b == 128) return 0.0f;
    const float s = static_cast<float>(b > 128 ? static_cast<int>(b) - 256 : static_cast<int>(b));
    const float m = s > 0.0f ? -0.25f : 0.25f;
    const float e = (127.0f - std::fabs(s)) / 126.0f;
    return (std::pow(600.0f, e) * m) / wavelength_cm;
}

inline float convert_phidp8(std::uint16_t raw, float, float) {
    if (raw == 0) return detail::NOT_A_VALUE;
    return ((detail::as_float(raw) - 1.0f) * 180.0f) / 254.0f;
}

// Raw 0 is the root of a negative number: NaN.
inline float convert_rhohv8(std::uint16_t raw, float, float) {
    return std::sqrt((detail::as_float(raw) - 1.0f) / 253.0f);
}

inline float convert_centered16(std::uint16_t raw, float, float) {
    const float value = (detail::as_float(raw) - 32768.0f) / 100.0f;
    return detail::nan_where_zero(raw, value);
}

inline float convert_width16(std::uint16_t raw, float, float) {
    const float value = detail::as_float(raw) / 100.0f;
    return detail::nan_where_zero(raw, value);
}

inline float convert_rhohv16(std::uint16_t raw, float, float) {
    const float value = (detail::as_float(raw) - 1.0f) * 0x1p-16f;
    return detail::nan_where_zero(raw, value);
}

inline float convert_phidp16(std::uint16_t raw, float, float) {
    const float value = ((detail::as_float(raw) - 1.0f) * 360.0f) / 65534.0f;
    return detail::nan_where_zero(raw, value);
}

inline float convert_hclass(std::uint16_t raw, float, float) {
    return raw == 0 ? detail::NOT_A_VALUE : detail::as_float(raw);
}

}  // namespace vorlan::sigmet
