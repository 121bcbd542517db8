/*
 * Turns a RadarError into text: from_errno builds an Io error from the system's message for an
 * errno value plus its number, and display puts a fixed prefix per kind before the payload.
 */
#include "errors.hpp"

#include <cstring>

namespace vorlan {

// The message is copied into a std::string before returning, so the result never points into the
// stack buffer, whichever pointer strerror_r hands back.
RadarError RadarError::from_errno(int error_number) {
    char buffer[256];
    // GNU strerror_r returns the message pointer, which may not be `buffer`.
    const char* message = strerror_r(error_number, buffer, sizeof buffer);
    return io(std::string(message) + " (os error " + std::to_string(error_number) + ")");
}

// Only InvalidSweepIndex ignores `text` and prints `number`; MalformedRecord prints both, the
// offset first, for example offset 6144 gives "Malformed record at offset 6144: ...".
std::string RadarError::display() const {
    switch (kind) {
        case ErrorKind::Io: return "I/O error: " + text;
        case ErrorKind::NetCdf: return "NetCDF error: " + text;
        case ErrorKind::InvalidFormat: return "Invalid file format: " + text;
        case ErrorKind::MissingAttribute: return "Missing required attribute: " + text;
        case ErrorKind::MissingVariable: return "Missing required variable: " + text;
        case ErrorKind::InvalidSweepIndex: return "Invalid sweep index: " + std::to_string(number);
        case ErrorKind::DataConversion: return "Data conversion error: " + text;
        case ErrorKind::MalformedRecord:
            return "Malformed record at offset " + std::to_string(number) + ": " + text;
        case ErrorKind::Decode: return "Decode error: " + text;
        case ErrorKind::MomentEncoding: return "Moment encoding error: " + text;
        case ErrorKind::Unsupported: return "Unsupported feature: " + text;
        case ErrorKind::Dealiasing: return "Dealiasing error: " + text;
    }
    // Reached only for a kind value outside the listed enumerators; that case throws InternalFault
    // instead of returning any text.
    throw InternalFault("unknown error kind");
}

}  // namespace vorlan
