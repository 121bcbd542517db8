// Display texts of the Level II decoder's errors.
#include "error.hpp"

namespace vorlan::nexrad {

// Each kind uses only its own fields. MissingVcp and UnsupportedRecordFormat give a fixed text and
// ignore offset and text.
std::string Level2Error::display() const {
    switch (kind) {
        case Level2ErrorKind::UnexpectedEof:
            return "unexpected EOF at offset " + std::to_string(offset) + ": needed " + std::to_string(needed) +
                   " bytes, " + std::to_string(available) + " available";
        case Level2ErrorKind::Decompression:
            return "bzip2 decompression failed at record offset " + std::to_string(offset) + ": " + text;
        case Level2ErrorKind::MalformedHeader:
            return "malformed header at offset " + std::to_string(offset) + ": " + text;
        case Level2ErrorKind::MissingVcp:
            return "MSG_5 (Volume Coverage Pattern) missing from file";
        case Level2ErrorKind::UnsupportedRecordFormat:
            return "unsupported NEXRAD record format (LDM expected; CTM not yet supported)";
    }
    // This is reached only when kind holds a value outside the enumerators, for example one cast
    // from a bad integer. It throws rather than return a made-up text.
    throw InternalFault("Level2Error with an unknown kind");
}

// The display text carries the offset and cause into RadarError::Decode, so they outlive the
// Level2Error.
RadarError level2_decode_error(const Level2Error& error) { return RadarError::decode(error.display()); }

}  // namespace vorlan::nexrad
