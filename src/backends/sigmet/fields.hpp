// The field forms every IRIS header shares: little-endian numbers at fixed
// offsets, YMDS time stamps and NUL-padded fixed-width texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "backends/common/byte_cursor.hpp"
#include "errors.hpp"
#include "util/datetime.hpp"

namespace vorlan::sigmet {

// The little-endian field at `offset` of a structure whose length has been
// checked to cover it (`structure` is taken by value; its position does not
// count).
template <CursorScalar T>
T field_at(ByteCursor structure, std::uint64_t offset) noexcept {
    (void)structure.skip(offset);
    return structure.read_le_unchecked<T>();
}

// A 16-bit binary angle in degrees: word x 360 / 65536.
inline float binary_angle_16(std::uint16_t word) noexcept { return static_cast<float>(word * 360.0 / 65536.0); }

// The 12-byte YMDS time at the cursor (seconds since midnight i32, ms u16 of
// which the low 10 bits count, year, month, day i16), moving past it. A year,
// month or day of 0 or less reads 1970-01-01T00:00:00. Fails with Io "failed
// to fill whole buffer" (the cursor then stands at the end) when fewer than
// 12 bytes remain, with MalformedRecord at offset 0 for an invalid date or a
// time out of range.
Result<UtcDateTime> read_ymds_time(ByteCursor& cursor);

// The field's bytes up to the first NUL, decoded as lossy UTF-8, trailing
// Unicode white space removed (leading kept). Never fails.
std::string read_fixed_text(std::span<const std::byte> field);

}  // namespace vorlan::sigmet
