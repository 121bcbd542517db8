// Moment names and output-shape checks of a per-moment request.
#include "request.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <utility>

#include "../../../util/text.hpp"
#include "../../../util/utf8.hpp"

namespace vorlan::nexrad::demux {
namespace {

struct NamedKind {
    std::string_view name;
    MomentKind kind;
};

// Short names and ODIM names side by side. Lookup is a linear scan for an exact match after
// cleaning.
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
    // Only ASCII a–z are upper-cased, and bytes of other UTF-8 characters stay as they are. For
    // example, " dbzh " cleans to "DBZH" and resolves to Reflectivity.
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
    // Checked first because the overflow test further down divides by gates. A request with zero
    // rows passes every check.
    if (gates == 0) return RadarError::moment_encoding("out_shape gate dimension must be non-zero");
    if (request.output_width == 8 && request.fill_value > 0xFF)
        return RadarError::moment_encoding("fill_value " + std::to_string(request.fill_value) + " does not fit uint8");
    if (gates > 0xFFFF)
        return RadarError::moment_encoding(
            "out_shape gate dimension " + std::to_string(gates) +
            " exceeds the u16 the wire format uses for gate counts (65535) — NEXRAD moments top out at 1840 gates");
    const std::string shape = format_shape(rows, gates);
    // Division tests the product before it is formed, so rows * gates never wraps.
    if (rows > std::numeric_limits<std::uint64_t>::max() / gates)
        return RadarError::moment_encoding("out_shape " + shape + " overflows size_t");
    const std::uint64_t words = rows * gates;
    // For example, 600000 rows of 1840 gates make 1,104,000,000 words. That is above the
    // 1,073,741,824 limit, so the request is refused.
    if (words > MAX_OUTPUT_WORDS)
        return RadarError::moment_encoding("out_shape " + shape + " requests " + std::to_string(words) +
                                           " words, above the " + std::to_string(MAX_OUTPUT_WORDS) +
                                           " limit — vorlan refuses rather than risking an allocation abort");
    return Ok{};
}

}  // namespace vorlan::nexrad::demux
