// The error of the NEXRAD Level III decoder. It leaves the decoder as
// RadarError::Decode carrying its display text.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "errors.hpp"

namespace vorlan::nexrad_level3 {

// Variant order is fixed.
enum class Level3ErrorKind : std::uint8_t {
    NoAwipsId,
    NoMessageHeader,
    TruncatedBeforePdb,
    ProductCodeMismatch,
    SiteNotOnEarth,
    NonPositiveIncrement,
    BadValueScale,
    BadValueOffset,
    ImplausibleScanTime,
    ScanInFuture,
    PayloadTooLarge,
    Bzip2Truncated,
    DecompressionCapExceeded,
    CorruptBzip2,
    TrailingBytes,
    SymbologyTruncated,
    BadSymbologyHeader,
    EmptySweep,
    FirstBinNotZero,
    RadialsTooShort,
    TruncatedAtRadial,
    ImplausibleWidth,
    RadialTooShort,
    PdbOutOfBounds,
    UnsupportedPacket,
    FamilyNotImplemented,
    RleLengthMismatch,
    GateCapExceeded,
};

// Plain data: the kind and its payload in the order the display text shows
// it. Integers (signed 16-bit values keep their sign) go to `integers`,
// floats to `reals` (a 32-bit payload widened exactly), the bzip2 cause to
// `text`. Build one through the named constructors.
struct Level3Error {
    // Selects the display text and which payload slots it reads.
    Level3ErrorKind kind;
    // Four slots because RadialsTooShort and GateCapExceeded carry four integers; kinds with fewer
    // leave the rest at zero.
    std::array<std::int64_t, 4> integers{};
    // Two slots for SiteNotOnEarth's latitude and longitude; kinds with one real use reals[0].
    std::array<double, 2> reals{};
    // Only CorruptBzip2 fills this; every other constructor leaves it empty.
    std::string text;

    static Level3Error no_awips_id() { return make(Level3ErrorKind::NoAwipsId); }
    // Its display lists every known message code.
    static Level3Error no_message_header() { return make(Level3ErrorKind::NoMessageHeader); }
    // 64-bit unsigned lengths go through to_int, while the 16- and 32-bit arguments elsewhere
    // widen to int64 without loss.
    static Level3Error truncated_before_pdb(std::uint64_t length, std::uint64_t needed) {
        return make(Level3ErrorKind::TruncatedBeforePdb, {to_int(length), to_int(needed)});
    }
    // Both codes are signed 16-bit, so a negative code stays negative in the text.
    static Level3Error product_code_mismatch(std::int16_t product_code, std::int16_t message_code) {
        return make(Level3ErrorKind::ProductCodeMismatch, {product_code, message_code});
    }
    static Level3Error site_not_on_earth(double latitude, double longitude) {
        return make(Level3ErrorKind::SiteNotOnEarth, {}, {latitude, longitude});
    }
    // A float widens to double exactly, so display's narrowing gives back the same float.
    static Level3Error non_positive_increment(float increment) {
        return make(Level3ErrorKind::NonPositiveIncrement, {}, {increment});
    }
    static Level3Error bad_value_scale(float scale) { return make(Level3ErrorKind::BadValueScale, {}, {scale}); }
    static Level3Error bad_value_offset(float offset) { return make(Level3ErrorKind::BadValueOffset, {}, {offset}); }
    static Level3Error implausible_scan_time(std::uint16_t days, std::uint32_t seconds) {
        return make(Level3ErrorKind::ImplausibleScanTime, {days, seconds});
    }
    // Kept as a double; display rounds it to whole days rather than formatting it as a float.
    static Level3Error scan_in_future(double days_ahead) { return make(Level3ErrorKind::ScanInFuture, {}, {days_ahead}); }
    static Level3Error payload_too_large(std::uint64_t length, std::uint64_t cap) {
        return make(Level3ErrorKind::PayloadTooLarge, {to_int(length), to_int(cap)});
    }
    static Level3Error bzip2_truncated() { return make(Level3ErrorKind::Bzip2Truncated); }
    static Level3Error decompression_cap_exceeded(std::uint64_t cap) {
        return make(Level3ErrorKind::DecompressionCapExceeded, {to_int(cap)});
    }
    static Level3Error corrupt_bzip2(std::string cause) {
        return make(Level3ErrorKind::CorruptBzip2, {}, {}, std::move(cause));
    }
    static Level3Error trailing_bytes(std::uint64_t count) { return make(Level3ErrorKind::TrailingBytes, {to_int(count)}); }
    static Level3Error symbology_truncated(std::uint64_t length) {
        return make(Level3ErrorKind::SymbologyTruncated, {to_int(length)});
    }
    static Level3Error bad_symbology_header(std::int16_t divider, std::int16_t block_id) {
        return make(Level3ErrorKind::BadSymbologyHeader, {divider, block_id});
    }
    static Level3Error empty_sweep(std::uint16_t radials, std::uint16_t bins) {
        return make(Level3ErrorKind::EmptySweep, {radials, bins});
    }
    static Level3Error first_bin_not_zero(std::uint16_t index) { return make(Level3ErrorKind::FirstBinNotZero, {index}); }
    static Level3Error radials_too_short(std::uint16_t radials, std::uint16_t bins, std::uint64_t needed,
                                         std::uint64_t remaining) {
        return make(Level3ErrorKind::RadialsTooShort, {radials, bins, to_int(needed), to_int(remaining)});
    }
    static Level3Error truncated_at_radial(std::uint16_t radial, std::uint16_t radials) {
        return make(Level3ErrorKind::TruncatedAtRadial, {radial, radials});
    }
    // The radial goes to integers[0] and the width to reals[0], which display reads as n(0) and
    // f32(0).
    static Level3Error implausible_width(std::uint16_t radial, float width_deg) {
        return make(Level3ErrorKind::ImplausibleWidth, {radial}, {width_deg});
    }
    static Level3Error radial_too_short(std::uint16_t radial, std::uint16_t declared, std::uint16_t bins) {
        return make(Level3ErrorKind::RadialTooShort, {radial, declared, bins});
    }
    static Level3Error pdb_out_of_bounds(std::uint64_t halfword) {
        return make(Level3ErrorKind::PdbOutOfBounds, {to_int(halfword)});
    }
    // Widened from unsigned, so 0xffff is held as 65535 here; display reinterprets it as signed.
    static Level3Error unsupported_packet(std::uint16_t code) { return make(Level3ErrorKind::UnsupportedPacket, {code}); }
    static Level3Error family_not_implemented(std::int16_t message_code) {
        return make(Level3ErrorKind::FamilyNotImplemented, {message_code});
    }
    static Level3Error rle_length_mismatch(std::uint16_t radial, std::uint64_t filled, std::uint16_t bins) {
        return make(Level3ErrorKind::RleLengthMismatch, {radial, to_int(filled), bins});
    }
    // Example: 720 radials × 1840 bins = 1324800 gates with a cap of 1000000 displays "720x1840 =
    // 1324800 gates exceeds the 1000000-gate cap".
    static Level3Error gate_cap_exceeded(std::uint16_t radials, std::uint16_t bins, std::uint64_t gates,
                                         std::uint64_t cap) {
        return make(Level3ErrorKind::GateCapExceeded, {radials, bins, to_int(gates), to_int(cap)});
    }

    // "truncated at radial 7/360", "site position (90.001, 10) is not on Earth", ...
    std::string display() const;

private:
    // Private, so each error is made by a named constructor that puts every argument in the slot
    // display expects. Omitted arrays default to zeros and the text to empty.
    static Level3Error make(Level3ErrorKind kind, std::array<std::int64_t, 4> integers = {},
                            std::array<double, 2> reals = {}, std::string text = {}) {
        return Level3Error{kind, integers, reals, std::move(text)};
    }
    // Sizes here are buffer lengths and products of 16-bit counts, far below 2^63.
    static std::int64_t to_int(std::uint64_t value) { return static_cast<std::int64_t>(value); }
};

// RadarError::Decode carrying the error's display text.
RadarError level3_decode_error(const Level3Error& error);

}  // namespace vorlan::nexrad_level3
