// The error of the NEXRAD Level II decoder: framing, decompression, message
// decoding and volume assembly. Leaves the decoder as RadarError::Decode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "../../../errors.hpp"
#include "../../common/byte_cursor.hpp"

namespace vorlan::nexrad {

// Variant order is fixed.
enum class Level2ErrorKind : std::uint8_t {
    UnexpectedEof,
    Decompression,
    MalformedHeader,
    MissingVcp,
    UnsupportedRecordFormat,
};

// The fixed reasons of MalformedHeader.
inline constexpr std::string_view REASON_MESSAGE_SIZE_TOO_SMALL =
    "declared message_size smaller than the 16-byte Table II header";
inline constexpr std::string_view REASON_DATA_WORD_SIZE = "MSG_31 moment data_word_size must be 8 or 16";
inline constexpr std::string_view REASON_ELEVATION_CUT_COUNT = "MSG_5 number_of_elevation_cuts outside ICD 1..32";

// Plain data. `offset` is the position of UnexpectedEof and MalformedHeader
// and the record's control-word position of Decompression; `needed` and
// `available` belong to UnexpectedEof; `text` is Decompression's cause text
// or MalformedHeader's reason.
struct Level2Error {
    Level2ErrorKind kind;
    std::uint64_t offset = 0;
    std::uint64_t needed = 0;
    std::uint64_t available = 0;
    std::string text;

    static Level2Error unexpected_eof(std::uint64_t offset, std::uint64_t needed, std::uint64_t available) {
        return {Level2ErrorKind::UnexpectedEof, offset, needed, available, {}};
    }
    static Level2Error unexpected_eof(const CursorEof& eof) {
        return unexpected_eof(eof.offset, eof.needed, eof.available);
    }
    static Level2Error decompression(std::uint64_t record_offset, std::string cause) {
        return {Level2ErrorKind::Decompression, record_offset, 0, 0, std::move(cause)};
    }
    static Level2Error malformed_header(std::uint64_t offset, std::string_view reason) {
        return {Level2ErrorKind::MalformedHeader, offset, 0, 0, std::string(reason)};
    }
    static Level2Error missing_vcp() { return {Level2ErrorKind::MissingVcp, 0, 0, 0, {}}; }
    static Level2Error unsupported_record_format() { return {Level2ErrorKind::UnsupportedRecordFormat, 0, 0, 0, {}}; }

    // "unexpected EOF at offset 10: needed 4 bytes, 2 available", ...
    std::string display() const;
};

// Lets cursor reads be passed on with VORLAN_TRY inside the decoder.
template <class T>
Result<T, Level2Error> eof_to_level2(Result<T, CursorEof> result) {
    if (!result) return Level2Error::unexpected_eof(result.error());
    if constexpr (std::is_void_v<T>) {
        return Ok{};
    } else {
        return std::move(result).value();
    }
}

// RadarError::Decode carrying the error's display text.
RadarError level2_decode_error(const Level2Error& error);

}  // namespace vorlan::nexrad
