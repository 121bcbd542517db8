// MSG_1: a 100-byte radial header, then up to three runs of 8-bit gate codes
// that must follow each other in the payload.
#include "msg1.hpp"

#include "../field_reader.hpp"

namespace vorlan::nexrad {
namespace {

// No gate data lie before this payload position.
constexpr std::uint64_t FIRST_GATE_DATA_POSITION = 100;

constexpr std::string_view REASON_MOMENT_OUT_OF_ORDER = "MSG_1 moment pointer before the end of the previous moment";

}  // namespace

// Every moment of a radial reads from the one cursor, so each pointer must lie at or after the end
// of the previous moment's gates; for example, 460 reflectivity gates at pointer 100 leave the
// cursor at 560, and a velocity pointer of 200 then fails.
Result<std::optional<std::vector<std::byte>>, Level2Error> read_msg1_moment(ByteCursor& cursor, std::uint16_t pointer,
                                                                            std::uint16_t gate_count) {
    // Read as signed, a pointer or gate count of 32768 or more is negative, so 65535 comes out as
    // -1 and the moment is treated as absent.
    const auto signed_pointer = static_cast<std::int16_t>(pointer);
    const auto signed_gates = static_cast<std::int16_t>(gate_count);
    // The cursor is left where it stands, so the next moment is checked against the end of the
    // last moment actually read.
    if (signed_pointer <= 0 || signed_gates <= 0) return std::optional<std::vector<std::byte>>{};

    const auto start = static_cast<std::uint64_t>(signed_pointer);
    // The error carries the pointer itself as its position, not the cursor's offset.
    if (start < cursor.offset()) return Level2Error::malformed_header(start, REASON_MOMENT_OUT_OF_ORDER);
    VORLAN_TRY(eof_to_level2(cursor.skip(start - cursor.offset())));
    // A pointer or gate run that reaches past the payload's end fails here as an unexpected end of
    // data.
    VORLAN_TRY_ASSIGN(gates, eof_to_level2(cursor.read_bytes(static_cast<std::uint64_t>(signed_gates))));
    // The gate codes are copied out, so the moment does not view the payload.
    return std::optional<std::vector<std::byte>>(std::in_place, gates.begin(), gates.end());
}

// The header fields are read without checking each one; the reader's status is checked once, after
// the last field, and the first error ends the read before any moment is touched.
Result<Msg1Radial, Level2Error> Msg1Radial::read(std::span<const std::byte> payload) {
    ByteCursor cursor(payload);
    FieldReader in(cursor);
    Msg1Radial m{};
    m.collection_ms = in.be<std::uint32_t>();
    m.julian_date = in.be<std::uint16_t>();
    m.unambiguous_range = in.be<std::uint16_t>();
    m.azimuth_code = in.be<std::uint16_t>();
    m.azimuth_number = in.be<std::uint16_t>();
    m.radial_status = in.be<std::uint16_t>();
    m.elevation_code = in.be<std::uint16_t>();
    m.elevation_number = in.be<std::uint16_t>();
    m.surveillance_range = in.be<std::int16_t>();
    m.doppler_range = in.be<std::int16_t>();
    m.surveillance_interval = in.be<std::uint16_t>();
    m.doppler_interval = in.be<std::uint16_t>();
    m.surveillance_gates = in.be<std::uint16_t>();
    m.doppler_gates = in.be<std::uint16_t>();
    m.cut_sector_number = in.be<std::uint16_t>();
    m.calibration_constant = in.be<float>();
    m.surveillance_pointer = in.be<std::uint16_t>();
    m.velocity_pointer = in.be<std::uint16_t>();
    m.spectrum_width_pointer = in.be<std::uint16_t>();
    m.velocity_resolution = in.be<std::uint16_t>();
    m.vcp_number = in.be<std::uint16_t>();
    VORLAN_TRY(in.status());

    // The gate cursor starts again at the payload's first byte, because pointers count from there
    // and not from where the header read stopped.
    ByteCursor gates(payload);
    // Starting at 100 makes any pointer below 100 fail as out of order, and a payload shorter than
    // 100 bytes fails with an unexpected end.
    VORLAN_TRY(eof_to_level2(gates.skip(FIRST_GATE_DATA_POSITION)));
    struct MomentPlace {
        std::uint16_t pointer;
        std::uint16_t gate_count;
        std::optional<std::vector<std::byte>>* target;
    };
    // Velocity and spectrum width both take their gate count from doppler_gates.
    const MomentPlace places[] = {
        {m.surveillance_pointer, m.surveillance_gates, &m.reflectivity},
        {m.velocity_pointer, m.doppler_gates, &m.velocity},
        {m.spectrum_width_pointer, m.doppler_gates, &m.spectrum_width},
    };
    for (const MomentPlace& place : places) {
        auto moment = read_msg1_moment(gates, place.pointer, place.gate_count);
        // The first failing moment ends the read, and the radial is not returned.
        if (!moment) return std::move(moment).error();
        *place.target = std::move(moment).value();
    }
    return m;
}

}  // namespace vorlan::nexrad
