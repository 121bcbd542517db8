// Names of the Level II moments, one table row per kind.
#include "moment_kind.hpp"

#include <cstring>

namespace vorlan::nexrad {
namespace {

// One row of names per kind. Each lookup indexes NAMES by index_of, so a row's position must equal
// its kind's enum value.
struct KindNames {
    std::string_view short_name;
    std::string_view odim_name;
    std::string_view block_name;
    std::string_view variant_name;
};

// Rows follow MomentKind order, 0 to 6. The SpectrumWidth block name is padded to three bytes so
// that the three-byte compare below can match it.
constexpr std::array<KindNames, MOMENT_KIND_COUNT> NAMES = {{
    {"REF", "DBZH", "REF", "Reflectivity"},
    {"VEL", "VRADH", "VEL", "Velocity"},
    {"SW", "WRADH", "SW ", "SpectrumWidth"},
    {"ZDR", "ZDR", "ZDR", "DifferentialReflectivity"},
    {"PHI", "PHIDP", "PHI", "DifferentialPhase"},
    {"RHO", "RHOHV", "RHO", "CorrelationCoefficient"},
    {"CFP", "CCORH", "CFP", "ClutterFilterPower"},
}};

}  // namespace

std::string_view short_name(MomentKind kind) noexcept { return NAMES[index_of(kind)].short_name; }
std::string_view odim_name(MomentKind kind) noexcept { return NAMES[index_of(kind)].odim_name; }
std::string_view block_name(MomentKind kind) noexcept { return NAMES[index_of(kind)].block_name; }
std::string_view variant_name(MomentKind kind) noexcept { return NAMES[index_of(kind)].variant_name; }

// Kinds are tried in enum order, comparing exactly three bytes against each block name, so "SW"
// followed by anything but a blank matches no kind and gives nullopt.
std::optional<MomentKind> moment_kind_from_block_name(std::span<const std::byte, 3> name) noexcept {
    for (MomentKind kind : ALL_MOMENT_KINDS) {
        if (std::memcmp(name.data(), block_name(kind).data(), 3) == 0) return kind;
    }
    return std::nullopt;
}

}  // namespace vorlan::nexrad
