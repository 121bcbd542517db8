// Dealiasing seeds: windows of the velocity sweeps of a recorded volume,
// as measured and folded again at half their Nyquist velocity.
#include <cmath>

#include "backends/nexrad/level2.hpp"
#include "dealias_input.hpp"
#include "seeds.hpp"

namespace vorlan::fuzz::seeds {
namespace {

// A rays x gates window of `velocity` from its first row and column, valid
// where measured; the Nyquist velocity just above its largest speed, as the
// decoded model carries none.
DealiasInput window(const Grid<float>& velocity, std::size_t rays, std::size_t gates, std::size_t first_gate) {
    rays = std::min(rays, velocity.rows());
    gates = std::min(gates, velocity.columns() - std::min(first_gate, velocity.columns()));
    DealiasInput call{Grid<float>(rays, gates), Grid<bool>(rays, gates), 0.0f, false, dealias::DealiasOptions{}};
    float fastest = 0.0f;
    for (std::size_t r = 0; r < rays; ++r)
        for (std::size_t g = 0; g < gates; ++g) {
            const float v = velocity.at_unchecked(r, first_gate + g);
            const bool valid = !std::isnan(v);
            call.velocity.at_unchecked(r, g) = valid ? v : 0.0f;
            call.valid.at_unchecked(r, g) = valid;
            if (valid) fastest = std::max(fastest, std::fabs(v));
        }
    call.nyquist_mps = fastest + 0.25f;
    return call;
}

// The same field as a radar of half the Nyquist velocity would measure it.
DealiasInput folded_at_half(DealiasInput call) {
    call.nyquist_mps /= 2.0f;
    const float interval = 2.0f * call.nyquist_mps;
    for (std::size_t i = 0; i < call.velocity.size(); ++i) {
        float& v = call.velocity.data()[i];
        v -= interval * std::round(v / interval);
    }
    return call;
}

}  // namespace

void add_dealias_seeds(SeedWriter& seeds) {
    const auto path = seeds.source("nexrad-level2/KLBB20160601_150025_V06").string();
    auto volume = nexrad::read_level2_file(path, nexrad::IncompleteSweepPolicy::Keep);
    if (!volume) die(path + ": " + volume.error().display());
    std::size_t written = 0;
    for (std::size_t s = 0; s < volume->sweeps.size() && written < 3; ++s) {
        const auto found = volume->sweeps[s].moments.find("VRADH");
        if (found == volume->sweeps[s].moments.end()) continue;
        const std::string stem = "KLBB-sweep-" + std::to_string(s);
        DealiasInput call = window(found->second.data, MAX_FUZZ_DEALIAS_SIDE, MAX_FUZZ_DEALIAS_SIDE, 20);
        seeds.add("dealias", stem, encode_dealias_input(call));
        call.rays_wrap_around = true;
        call.options.interval_splits = 5;
        call.options.skip_between_rays = 3;
        call.options.skip_along_ray = 0;
        call.options.centered = false;
        seeds.add("dealias", stem + "-folded-narrow", encode_dealias_input(folded_at_half(std::move(call))));
        ++written;
    }
    if (written == 0) die(path + ": no velocity sweep");
}

}  // namespace vorlan::fuzz::seeds
