// Moment names and output-shape checks of a per-moment request.
#include "request.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <utility>

#include "../../../util/text.hpp"

namespace vorlan::nexrad::demux {
namespace {

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Decodes the code point of a well-formed UTF-8 sequence starting at `text[at]`
// and returns it with its length in bytes.
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length && at + i < text.size(); ++i)
        c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return {c, length};
}

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        const auto [c, length] = code_point_at(text, 0);
        if (!is_white_space(c)) break;
        text.remove_prefix(std::min(length, text.size()));
    }
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        if (!is_white_space(code_point_at(text, start).first)) break;
        text.remove_suffix(text.size() - start);
    }
    return text;
}

struct NamedKind {
    std::string_view name;
    MomentKind kind;
};

constexpr std::array<NamedKind, 13> MOMENT_NAMES{{
    {"REF", MomentKind::Reflectivity},
    {"DBZH", MomentKind::Reflectivity},
    {"VEL", MomentKind::Velocity},
    {"VRADH", MomentKind::Velocity},
    {"SW", MomentKind::SpectrumWidth},
    {"WRADH", MomentKind::SpectrumWidth},
    {"ZDR", MomentKind::DifferentialReflectivity},
    {"PHI", MomentKind::DifferentialPhase},
    {"PHIDP", MomentKind::DifferentialPhase},
    {"RHO", MomentKind::CorrelationCoefficient},
    {"RHOHV", MomentKind::CorrelationCoefficient},
    {"CFP", MomentKind::ClutterFilterPower},
    {"CCORH", MomentKind::ClutterFilterPower},
}};

}  // namespace

Result<MomentKind> resolve_moment_name(std::string_view name) {
    std::string cleaned(trim_white_space(name));
    for (char& c : cleaned)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const auto& entry : MOMENT_NAMES)
        if (entry.name == cleaned) return entry.kind;
    return RadarError::unsupported("unknown NEXRAD moment " + quoted(cleaned) +
                                   "; expected one of REF, VEL, SW, ZDR, PHI, RHO, CFP");
}

Result<void> validate_out_shape(const MomentRequest& request) {
    const std::uint64_t rows = request.rows;
    const std::uint64_t gates = request.gates;
    if (gates == 0) return RadarError::moment_encoding("out_shape gate dimension must be non-zero");
    if (request.output_width == 8 && request.fill_value > 0xFF)
        return RadarError::moment_encoding("fill_value " + std::to_string(request.fill_value) + " does not fit uint8");
    if (gates > 0xFFFF)
        return RadarError::moment_encoding(
            "out_shape gate dimension " + std::to_string(gates) +
            " exceeds the u16 the wire format uses for gate counts (65535) — NEXRAD moments top out at 1840 gates");
    const std::string shape = format_shape(rows, gates);
    if (rows > std::numeric_limits<std::uint64_t>::max() / gates)
        return RadarError::moment_encoding("out_shape " + shape + " overflows size_t");
    const std::uint64_t words = rows * gates;
    if (words > MAX_OUTPUT_WORDS)
        return RadarError::moment_encoding("out_shape " + shape + " requests " + std::to_string(words) +
                                           " words, above the " + std::to_string(MAX_OUTPUT_WORDS) +
                                           " limit — vorlan refuses rather than risking an allocation abort");
    return Ok{};
}

}  // namespace vorlan::nexrad::demux
