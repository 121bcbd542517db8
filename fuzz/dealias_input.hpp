// A dealiasing call as one fuzz input: shape, options and Nyquist velocity,
// then rays x gates float32 velocities and one mask byte per gate (zero
// padded). At most 64 x 64 gates keeps every run fast.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_input.hpp"
#include "transforms/dealias/mod.hpp"
#include "util/grid.hpp"

namespace vorlan::fuzz {

// As parsed, velocity and valid share one rays x gates shape, taken from the first two input
// bytes.
struct DealiasInput {
    Grid<float> velocity;
    Grid<bool> valid;
    float nyquist_mps = 0.0f;
    bool rays_wrap_around = false;
    dealias::DealiasOptions options;
};

inline constexpr std::uint8_t MAX_FUZZ_DEALIAS_SIDE = 64;

// Flag bits.
inline constexpr std::uint8_t RAYS_WRAP_AROUND = 1;
inline constexpr std::uint8_t CENTERED = 2;

inline DealiasInput parse_dealias_input(std::span<const std::byte> bytes) {
    FuzzInput input(bytes);
    // Each side is a byte modulo 65, so it falls in 0..64 and an empty grid is possible; e.g. a
    // byte of 200 gives 200 % 65 = 5 rays.
    const std::size_t rays = input.take<std::uint8_t>() % (MAX_FUZZ_DEALIAS_SIDE + 1);
    const std::size_t gates = input.take<std::uint8_t>() % (MAX_FUZZ_DEALIAS_SIDE + 1);
    const auto flags = input.take<std::uint8_t>();
    // The fields are read in the order encode_dealias_input writes them. The 0 Nyquist value here
    // is a placeholder that is overwritten once the option bytes are read.
    DealiasInput parsed{Grid<float>(rays, gates), Grid<bool>(rays, gates), 0.0f, (flags & RAYS_WRAP_AROUND) != 0, {}};
    parsed.options.centered = (flags & CENTERED) != 0;
    parsed.options.interval_splits = input.take<std::uint8_t>();
    // Both skips are signed bytes, so the input can make them negative.
    parsed.options.skip_between_rays = input.take<std::int8_t>();
    parsed.options.skip_along_ray = input.take<std::int8_t>();
    parsed.nyquist_mps = input.take<float>();
    // Velocities fill the row-major storage before any mask byte is read. Input that runs short
    // reads as zeros, so missing velocities are 0 and missing gates are masked out.
    for (std::size_t i = 0; i < parsed.velocity.size(); ++i) parsed.velocity.data()[i] = input.take<float>();
    for (std::size_t i = 0; i < parsed.valid.size(); ++i) parsed.valid.data()[i] = input.take<std::uint8_t>() != 0;
    return parsed;
}

// The result parses back to the same call only when both sides are at most 64 and each option fits
// the byte it is cast to.
inline std::vector<std::byte> encode_dealias_input(const DealiasInput& call) {
    std::vector<std::byte> out;
    put(out, static_cast<std::uint8_t>(call.velocity.rows()));
    put(out, static_cast<std::uint8_t>(call.velocity.columns()));
    put(out, static_cast<std::uint8_t>((call.rays_wrap_around ? RAYS_WRAP_AROUND : 0) |
                                       (call.options.centered ? CENTERED : 0)));
    put(out, static_cast<std::uint8_t>(call.options.interval_splits));
    put(out, static_cast<std::int8_t>(call.options.skip_between_rays));
    put(out, static_cast<std::int8_t>(call.options.skip_along_ray));
    put(out, call.nyquist_mps);
    for (std::size_t i = 0; i < call.velocity.size(); ++i) put(out, call.velocity.data()[i]);
    // A bool becomes the byte 0 or 1, and the parse turns any non-zero byte back into true.
    for (std::size_t i = 0; i < call.valid.size(); ++i) put(out, static_cast<std::uint8_t>(call.valid.data()[i]));
    return out;
}

}  // namespace vorlan::fuzz
