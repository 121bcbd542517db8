// The seven Level II moments. A kind's position indexes every seven-slot
// moment list of the decoder, and lists of moments are walked in this order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vorlan::nexrad {

enum class MomentKind : std::uint8_t {
    Reflectivity = 0,
    Velocity = 1,
    SpectrumWidth = 2,
    DifferentialReflectivity = 3,
    DifferentialPhase = 4,
    CorrelationCoefficient = 5,
    ClutterFilterPower = 6,
};

inline constexpr std::size_t MOMENT_KIND_COUNT = 7;

inline constexpr std::array<MomentKind, MOMENT_KIND_COUNT> ALL_MOMENT_KINDS = {
    MomentKind::Reflectivity,           MomentKind::Velocity,
    MomentKind::SpectrumWidth,          MomentKind::DifferentialReflectivity,
    MomentKind::DifferentialPhase,      MomentKind::CorrelationCoefficient,
    MomentKind::ClutterFilterPower,
};

constexpr std::size_t index_of(MomentKind kind) noexcept { return static_cast<std::size_t>(kind); }

// "REF", "VEL", "SW", "ZDR", "PHI", "RHO", "CFP".
std::string_view short_name(MomentKind kind) noexcept;
// "DBZH", "VRADH", "WRADH", "ZDR", "PHIDP", "RHOHV", "CCORH".
std::string_view odim_name(MomentKind kind) noexcept;
// The three-byte MSG_31 block name ("SW " with a trailing blank).
std::string_view block_name(MomentKind kind) noexcept;
// The variant's own name ("Reflectivity"), for internal-fault texts.
std::string_view variant_name(MomentKind kind) noexcept;

// The kind whose MSG_31 block name is exactly these three bytes.
std::optional<MomentKind> moment_kind_from_block_name(std::span<const std::byte, 3> name) noexcept;

}  // namespace vorlan::nexrad
