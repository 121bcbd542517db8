// Display texts of the Level III decoder's errors.
#include "backends/nexrad_level3/decode/error.hpp"

#include <cstdio>

#include "backends/nexrad_level3/decode/products.hpp"
#include "util/text.hpp"

namespace vorlan::nexrad_level3 {
namespace {

// Builds "[a, b, c]" from the sorted codes. The separator is added once anything follows the
// opening bracket, so an empty list gives "[]".
std::string known_codes_list() {
    std::string out = "[";
    for (std::uint16_t code : sorted_product_codes()) {
        if (out.size() > 1) out += ", ";
        out += std::to_string(code);
    }
    return out + "]";
}

// A 64-bit float with no decimals, ties to even.
std::string whole_number(double value) {
    // 400 bytes hold any double printed with %.0f: the largest finite value has 309 digits, plus
    // sign and terminator.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
}

// Zero-padded lowercase hex, so 0x2a gives "002a"; a 16-bit value never needs more than four
// digits.
std::string hex4(std::uint16_t value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%04x", static_cast<unsigned>(value));
    return buffer;
}

}  // namespace

// Payload slots are read by index. n prints integers[i], f64 prints reals[i] as stored, and f32
// narrows reals[i] back to float so a widened float prints as the float it was. Kinds with both an
// integer and a real, such as ImplausibleWidth, read index 0 of each array.
std::string Level3Error::display() const {
    const auto n = [this](std::size_t i) { return std::to_string(integers[i]); };
    const auto f32 = [this](std::size_t i) { return format_float(static_cast<float>(reals[i])); };
    const auto f64 = [this](std::size_t i) { return format_double(reals[i]); };
    switch (kind) {
        case Level3ErrorKind::NoAwipsId: return "no AWIPS product id in the text header";
        case Level3ErrorKind::NoMessageHeader:
            return "no digital radial message header found (known message codes " + known_codes_list() + ")";
        case Level3ErrorKind::TruncatedBeforePdb:
            return "truncated before the product description block (" + n(0) + " bytes, need " + n(1) + ")";
        case Level3ErrorKind::ProductCodeMismatch:
            return "product code " + n(0) + " disagrees with message code " + n(1);
        case Level3ErrorKind::SiteNotOnEarth:
            return "site position (" + f64(0) + ", " + f64(1) + ") is not on Earth";
        case Level3ErrorKind::NonPositiveIncrement: return "non-positive value increment " + f32(0);
        case Level3ErrorKind::BadValueScale: return "non-finite or zero value scale " + f32(0);
        case Level3ErrorKind::BadValueOffset: return "non-finite value offset " + f32(0);
        case Level3ErrorKind::ImplausibleScanTime:
            return "implausible scan date/time (days=" + n(0) + ", seconds=" + n(1) + ")";
        // Days ahead are rounded to a whole number, so 2.5 prints "2" and 3.5 prints "4".
        case Level3ErrorKind::ScanInFuture: return "scan time is " + whole_number(reals[0]) + " days in the future";
        case Level3ErrorKind::PayloadTooLarge:
            return "uncompressed payload of " + n(0) + " bytes exceeds the " + n(1) + "-byte decompression cap";
        case Level3ErrorKind::Bzip2Truncated: return "bzip2 stream ends mid-payload";
        case Level3ErrorKind::DecompressionCapExceeded:
            return "payload exceeds the " + n(0) + "-byte decompression cap";
        case Level3ErrorKind::CorruptBzip2: return "corrupt bzip2 payload: " + text;
        case Level3ErrorKind::TrailingBytes: return n(0) + " unexpected bytes after the bzip2 stream";
        case Level3ErrorKind::SymbologyTruncated: return "symbology block truncated (" + n(0) + " bytes)";
        case Level3ErrorKind::BadSymbologyHeader:
            return "bad symbology header (divider=" + n(0) + ", block_id=" + n(1) + ")";
        case Level3ErrorKind::EmptySweep: return "empty sweep (" + n(0) + " radials x " + n(1) + " bins)";
        case Level3ErrorKind::FirstBinNotZero: return "first range bin " + n(0) + " is not 0; unsupported";
        case Level3ErrorKind::RadialsTooShort:
            return n(0) + "x" + n(1) + " needs " + n(2) + " bytes, only " + n(3) + " remain";
        case Level3ErrorKind::TruncatedAtRadial: return "truncated at radial " + n(0) + "/" + n(1);
        case Level3ErrorKind::ImplausibleWidth:
            return "radial " + n(0) + " has an implausible width " + f32(0) + " deg";
        case Level3ErrorKind::RadialTooShort:
            return "radial " + n(0) + " declares " + n(1) + " bytes for " + n(2) + " bins";
        case Level3ErrorKind::PdbOutOfBounds: return "PDB halfword " + n(0) + " is out of bounds";
        case Level3ErrorKind::UnsupportedPacket: {
            // The code was stored unsigned. It prints as a signed decimal and as hex, so 0xffff
            // reads "-1 (0xffff)".
            const auto code = static_cast<std::uint16_t>(integers[0]);
            return "unsupported symbology packet code " + std::to_string(static_cast<std::int16_t>(code)) + " (0x" +
                   hex4(code) + ")";
        }
        case Level3ErrorKind::FamilyNotImplemented:
            return "NEXRAD Level 3 message code " + n(0) +
                   " is a known product but its packet family isn't implemented yet";
        case Level3ErrorKind::RleLengthMismatch:
            return "radial " + n(0) + " RLE runs expand to " + n(1) + " bins, expected " + n(2);
        case Level3ErrorKind::GateCapExceeded:
            return n(0) + "x" + n(1) + " = " + n(2) + " gates exceeds the " + n(3) + "-gate cap";
    }
    // Reached only for a kind value outside the enumerators, since every listed case returns.
    throw InternalFault("Level3Error with an unknown kind");
}

// Only the display text survives into the RadarError; kind and payload are not carried over.
RadarError level3_decode_error(const Level3Error& error) { return RadarError::decode(error.display()); }

}  // namespace vorlan::nexrad_level3
