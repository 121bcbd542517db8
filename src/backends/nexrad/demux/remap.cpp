// The remap arithmetic, in 64-bit floating point, and its refusal texts.
#include "remap.hpp"

#include <bit>
#include <cmath>

#include "../../../util/text.hpp"

namespace vorlan::nexrad::demux {
namespace {

// Largest value a uint32_t holds; both remap terms must stay within it so that the casts to
// std::uint32_t further down are exact.
constexpr double U32_MAX = 4294967295.0;

std::string encoding_fields(const SourceEncoding& e) {
    return "word_size=" + std::to_string(e.word_size) + ", scale=" + format_float(e.scale) +
           ", offset=" + format_float(e.offset);
}

// NaN and infinities fail here, so a scale ratio or addend that came out non-finite is refused as
// not whole.
bool is_whole(double x) { return std::isfinite(x) && std::floor(x) == x; }

// Setting (raw_s - source.offset) / source.scale equal to (raw_t - target_offset) / target_scale
// gives raw_t = raw_s * target_scale/source.scale + target_offset - source.offset * multiplier.
// For example, source scale 1 and offset 0 onto target scale 2 and offset 10 gives multiplier 2
// and addend 10.
Result<Remap> remap_onto_target(const MomentRequest& request, const SourceEncoding& source) {
    const auto name = std::string(short_name(request.kind));
    const float target_scale = request.target->scale;
    const float target_offset = request.target->offset;
    // Zero and non-finite scales are refused before either one is used as a divisor.
    if (!std::isfinite(source.scale) || source.scale == 0.0f || !std::isfinite(target_scale) || target_scale == 0.0f)
        return RadarError::moment_encoding(name + " scale must be finite and non-zero (source=" +
                                           format_float(source.scale) +
                                           ", target=" + format_float(target_scale) + ")");
    // Done in double, which holds every float exactly, so the whole-number tests below see the
    // ratio at double precision.
    const double multiplier = static_cast<double>(target_scale) / static_cast<double>(source.scale);
    const double addend = static_cast<double>(target_offset) - static_cast<double>(source.offset) * multiplier;
    const std::string head = name + " source (" + encoding_fields(source) + ") -> target (uint" +
                             std::to_string(request.output_width) + ", scale=" + format_float(target_scale) +
                             ", offset=" + format_float(target_offset) +
                             ") needs raw_t = raw_s * " + format_double(multiplier) + " + " +
                             format_double(addend);
    // A multiplier below 1 or with a fraction would merge or round source codes. For example,
    // source scale 2 onto target scale 1 gives 0.5 and is refused.
    if (!(is_whole(multiplier) && multiplier >= 1.0 && multiplier <= U32_MAX))
        return RadarError::moment_encoding(head + ", which is not an exact integer >= 1 — the remap would be lossy");
    if (!(is_whole(addend) && addend >= 0.0 && addend <= U32_MAX))
        return RadarError::moment_encoding(
            head + ", which is not an exact non-negative integer — the remap would be lossy");
    const Remap remap{static_cast<std::uint32_t>(multiplier), static_cast<std::uint32_t>(addend)};
    // Computed in 64 bits: a code of at most 0xFFFF times a multiplier of at most U32_MAX, plus
    // the addend, cannot wrap. For example, an 8-bit source (255) with multiplier 2 and addend 10
    // reaches 520.
    const std::uint64_t widest =
        std::uint64_t{max_code(request.kind, source.word_size)} * remap.multiplier + remap.addend;
    const std::uint32_t ceiling = max_code(request.kind, request.output_width);
    // Continuing the example, 520 is refused for uint8 output, whose ceiling is 255. It fits a
    // 16-bit grid unless the kind caps it lower, as 2047 or 1023 do.
    if (widest > ceiling)
        return RadarError::moment_encoding(head + ", whose widest value " + std::to_string(widest) +
                                           " overflows the uint" + std::to_string(request.output_width) + " " + name +
                                           " grid (max " + std::to_string(ceiling) + ")");
    return remap;
}

}  // namespace

std::uint32_t max_code(MomentKind kind, std::uint8_t width) {
    // At 8 bits every kind uses the full byte; only wider words depend on the kind.
    if (width == 8) return 0xFF;
    switch (kind) {
        case MomentKind::DifferentialReflectivity: return 2047;
        case MomentKind::DifferentialPhase: return 1023;
        default: return 0xFFFF;
    }
}

bool same_encoding(const SourceEncoding& a, const SourceEncoding& b) {
    // Bit patterns rather than float ==, so two NaN encodings with one pattern count as the same
    // encoding.
    return a.word_size == b.word_size && std::bit_cast<std::uint32_t>(a.scale) == std::bit_cast<std::uint32_t>(b.scale) &&
           std::bit_cast<std::uint32_t>(a.offset) == std::bit_cast<std::uint32_t>(b.offset);
}

std::string mixed_encodings_text(MomentKind kind, const SourceEncoding& first, const SourceEncoding& second) {
    return std::string(short_name(kind)) + " mixes on-wire encodings within one call — (" + encoding_fields(first) +
           ") and (" + encoding_fields(second) +
           "). A single output array carries one scale_factor/add_offset, so these cannot share it. Pass "
           "scale=/offset= to remap both onto a common grid.";
}

Result<Remap> remap_for(const MomentRequest& request, const SourceEncoding& source) {
    // With a target the word sizes may differ; exactness and the output ceiling decide instead.
    if (request.target) return remap_onto_target(request, source);
    // Without a target, words are copied as they are. For example, a 16-bit source asked for as
    // uint8 is refused here rather than truncated.
    if (source.word_size != request.output_width)
        return RadarError::moment_encoding(
            std::string(short_name(request.kind)) + " is encoded at word_size=" + std::to_string(source.word_size) +
            " (scale=" + format_float(source.scale) + ", offset=" + format_float(source.offset) +
            ") but uint" + std::to_string(request.output_width) +
            " output was requested. Pass scale=/offset= to remap onto the target grid, or request uint" +
            std::to_string(source.word_size) + " to take the source encoding as-is.");
    // Identity map: multiplier 1, addend 0.
    return Remap{};
}

}  // namespace vorlan::nexrad::demux
