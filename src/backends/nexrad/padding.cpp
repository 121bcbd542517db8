// Full-circle padding. Bin geometry is float32 (w = 360 / N, bin = a / w)
// so a ray's bin is reproducible from its stored azimuth; times are float64.
#include "backends/nexrad/padding.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "backends/common/ray_order.hpp"
#include "backends/nexrad/medians.hpp"

namespace vorlan::nexrad {
namespace {

namespace common = backends::common;

// The largest size_t, which can never be a ray index, marks a bin that no ray owns.
constexpr std::size_t NO_RAY = static_cast<std::size_t>(-1);
// These bounds reject estimates from steps wider than 4 degrees or narrower than 0.25 degrees.
constexpr double MIN_ESTIMATED_BINS = 90.0;
constexpr double MAX_ESTIMATED_BINS = 1440.0;

// Sorted azimuths 0.5, 1.5, 2.5, 2.5 give steps 1 and 1 (the zero step from the duplicate is
// dropped); the median is 1, so round(360 / 1) = 360 bins.
std::optional<std::size_t> estimated_bin_count(std::span<const float> sorted_azimuth_deg) {
    if (sorted_azimuth_deg.size() < 2) return std::nullopt;
    std::vector<float> steps;
    for (std::size_t i = 1; i < sorted_azimuth_deg.size(); ++i) {
        const float step = sorted_azimuth_deg[i] - sorted_azimuth_deg[i - 1];
        if (step > 0.0f) steps.push_back(step);
    }
    if (steps.empty()) return std::nullopt;
    const double bins = std::round(360.0 / median_f32(steps));
    // Written in negated form so that a NaN estimate is rejected as well.
    if (!(bins >= MIN_ESTIMATED_BINS && bins <= MAX_ESTIMATED_BINS)) return std::nullopt;
    return static_cast<std::size_t>(bins);
}

std::size_t bin_of(float azimuth_deg, float width_deg, std::size_t bins) {
    float reduced = std::fmod(azimuth_deg, 360.0f);
    if (reduced < 0.0f) reduced += 360.0f;
    const float position = reduced / width_deg;
    if (std::isnan(position)) return 0;
    const auto bin = static_cast<std::size_t>(position);
    return bin < bins ? bin : bins - 1;
}

// Ray times for every bin: owned finite times kept, every other bin on the
// line through the earliest and the latest ray, counted forward around the
// circle from the earliest.
std::vector<double> bin_times(const std::vector<std::size_t>& owner, const std::vector<double>& ray_time) {
    const std::size_t bins = owner.size();
    std::vector<double> time(bins, NAN);
    std::optional<std::size_t> earliest, latest;
    for (std::size_t bin = 0; bin < bins; ++bin) {
        if (owner[bin] == NO_RAY) continue;
        const double t = ray_time[owner[bin]];
        time[bin] = t;
        if (!std::isfinite(t)) continue;
        // The strict < keeps the first of equal earliest times, and >= takes the last of equal
        // latest times.
        if (!earliest || t < time[*earliest]) earliest = bin;
        if (!latest || t >= time[*latest]) latest = bin;
    }
    if (!earliest) return time;
    const auto n = static_cast<std::int64_t>(bins);
    // The distance counted forward around the circle: with n = 360, going from bin 350 to bin 10
    // is 20 steps.
    const auto forward = [n](std::int64_t from, std::int64_t to) { return ((to - from) % n + n) % n; };
    const std::int64_t steps = forward(static_cast<std::int64_t>(*earliest), static_cast<std::int64_t>(*latest));
    // With the earliest time 100 in bin 350 and the latest time 120 in bin 10, slope = 20 / 20 =
    // 1, so empty bin 0 (10 steps from bin 350) gets 110. When both are in the same bin, every
    // filled bin gets the earliest time.
    const double slope = steps == 0 ? 0.0 : (time[*latest] - time[*earliest]) / static_cast<double>(steps);
    const double start = time[*earliest];
    for (std::size_t bin = 0; bin < bins; ++bin) {
        // Empty bins and owned bins with a non-finite time are both filled from the line.
        if (owner[bin] != NO_RAY && std::isfinite(time[bin])) continue;
        time[bin] = start + static_cast<double>(forward(static_cast<std::int64_t>(*earliest),
                                                        static_cast<std::int64_t>(bin))) * slope;
    }
    return time;
}

}  // namespace

std::optional<std::size_t> padding_bin_count(std::uint8_t spacing_code, std::span<const float> sorted_azimuth_deg) {
    if (spacing_code == 1) return 720;
    if (spacing_code == 2) return 360;
    return estimated_bin_count(sorted_azimuth_deg);
}

std::optional<std::size_t> padded_bins(const DecodedSweep& sweep) {
    std::uint8_t spacing_code = 0;
    for (const Radial& radial : sweep.radials) {
        // The first radial in file order with a 0.5- or 1-degree spacing code decides for the
        // whole sweep.
        if (radial.azimuth_spacing == 1 || radial.azimuth_spacing == 2) {
            spacing_code = radial.azimuth_spacing;
            break;
        }
    }
    // Only a sweep without a spacing code needs its azimuth steps.
    std::vector<float> sorted_azimuth_deg;
    if (spacing_code == 0) {
        const auto azimuth_of = [](const Radial& radial) { return radial.azimuth; };
        // Azimuths are collected in the order sort_ray_indices gives.
        for (std::size_t ray : common::sort_ray_indices(sweep.radials, azimuth_of))
            sorted_azimuth_deg.push_back(sweep.radials[ray].azimuth);
    }
    const auto bins = padding_bin_count(spacing_code, sorted_azimuth_deg);
    // A sweep with as many rays as bins or more, such as 360 rays under code 2, is left as built.
    if (!bins || sweep.radials.size() >= *bins) return std::nullopt;
    return bins;
}

void pad_incomplete_sweep(SweepData& sweep, std::size_t bins) {
    Coordinates& coordinates = sweep.coordinates;
    const std::size_t gates = coordinates.range.size();

    // The float32 width matches bin_of, so a stored azimuth maps back to the same bin.
    const float width_deg = 360.0f / static_cast<float>(bins);
    std::vector<std::size_t> owner(bins, NO_RAY);
    for (std::size_t ray = 0; ray < coordinates.azimuth.size(); ++ray) {
        std::size_t& slot = owner[bin_of(coordinates.azimuth[ray], width_deg, bins)];
        // When several rays fall in one bin, the first in ray order keeps it and later ones are
        // dropped.
        if (slot == NO_RAY) slot = ray;
    }

    // The median is taken over all original rays before the coordinates are replaced.
    const auto median_elevation_deg = static_cast<float>(median_f32(coordinates.elevation));
    std::vector<float> azimuth(bins), elevation(bins);
    for (std::size_t bin = 0; bin < bins; ++bin) {
        azimuth[bin] = (static_cast<float>(bin) + 0.5f) * width_deg;
        elevation[bin] = owner[bin] == NO_RAY ? median_elevation_deg : coordinates.elevation[owner[bin]];
    }
    std::vector<double> time = bin_times(owner, coordinates.time);

    // Every moment grid is replaced with a bins-by-gates grid whose rows are copied from the old
    // grid by owner; with zero gates there is nothing to copy.
    for (auto& [name, moment] : sweep.moments) {
        auto padded = Grid<float>::uninitialized(bins, gates);
        for (std::size_t bin = 0; bin < bins; ++bin) {
            if (owner[bin] == NO_RAY)
                std::fill_n(padded.row(bin), gates, NAN);
            else if (gates != 0)
                std::memcpy(padded.row(bin), moment.data.row(owner[bin]), gates * sizeof(float));
        }
        moment.data = std::move(padded);
    }
    // The coordinates are replaced only after every grid is rebuilt, since the elevations and
    // times above were read from the old lists.
    coordinates.azimuth = std::move(azimuth);
    coordinates.elevation = std::move(elevation);
    coordinates.time = std::move(time);
}

}  // namespace vorlan::nexrad
