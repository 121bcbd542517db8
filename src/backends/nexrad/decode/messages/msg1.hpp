// MSG_1, the legacy digital radar data message: one radial with up to three
// 8-bit moments (reflectivity, velocity, spectrum width).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "../../../common/byte_cursor.hpp"
#include "../error.hpp"

namespace vorlan::nexrad {

// Bytes of a fixed-frame message payload.
inline constexpr std::size_t FIXED_FRAME_PAYLOAD_BYTES = 2404;

// Header fields as transmitted (host order). The first-gate ranges are
// signed: real legacy files carry a negative Doppler first gate.
struct Msg1Radial {
    std::uint32_t collection_ms;       // after midnight UTC
    std::uint16_t julian_date;         // day 1 = 1970-01-01
    std::uint16_t unambiguous_range;
    std::uint16_t azimuth_code;        // unsigned, 180/32768 degree
    std::uint16_t azimuth_number;
    std::uint16_t radial_status;
    std::uint16_t elevation_code;      // signed, 180/32768 degree
    std::uint16_t elevation_number;
    std::int16_t surveillance_range;   // metres to the first reflectivity gate
    std::int16_t doppler_range;        // metres to the first velocity / width gate
    std::uint16_t surveillance_interval;  // metres
    std::uint16_t doppler_interval;       // metres
    std::uint16_t surveillance_gates;
    std::uint16_t doppler_gates;
    std::uint16_t cut_sector_number;
    float calibration_constant;
    std::uint16_t surveillance_pointer;    // payload position of the gates
    std::uint16_t velocity_pointer;
    std::uint16_t spectrum_width_pointer;
    std::uint16_t velocity_resolution;     // 2 = 0.5 m/s, 4 = 1.0 m/s
    std::uint16_t vcp_number;
    // One gate code per byte, copied out of the payload.
    std::optional<std::vector<std::byte>> reflectivity;
    std::optional<std::vector<std::byte>> velocity;
    std::optional<std::vector<std::byte>> spectrum_width;

    // Reads the header and then the three moments from one fixed-frame
    // payload. The moments must lie in order, without overlap, from payload
    // position 100; otherwise it fails (the walker then keeps the message
    // undecoded, so the failure is never reported).
    static Result<Msg1Radial, Level2Error> read(std::span<const std::byte> payload);
};

// One moment's gate codes: absent when the pointer or the gate count, read as
// signed, is not positive (the cursor stays); otherwise the cursor moves to
// the pointer (never backwards) and past the copied gates.
Result<std::optional<std::vector<std::byte>>, Level2Error> read_msg1_moment(ByteCursor& cursor, std::uint16_t pointer,
                                                                            std::uint16_t gate_count);

}  // namespace vorlan::nexrad
