// Interval limits and region labelling. The regions of every interval are
// found in one union-find scan: a gate joins its up and left neighbours only
// when they fall into its own interval.
#include "label.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "../../util/text.hpp"
#include "saturate.hpp"

namespace vorlan::dealias {
namespace {

constexpr std::int64_t LIMIT_CAP = 10000;

__extension__ typedef __int128 Int128;

std::string decimal(Int128 value) {
    if (value == 0) return "0";
    const bool negative = value < 0;
    std::string digits;
    while (value != 0) {
        const int digit = static_cast<int>(value % 10);
        digits.push_back(static_cast<char>('0' + (negative ? -digit : digit)));
        value /= 10;
    }
    if (negative) digits.push_back('-');
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// Finds the interval holding a value: the number of limits at or below it,
// less one, or -1 when no interval holds it. The limits are nearly evenly
// spaced, so a first guess from the spacing is almost always right; the
// limits themselves then settle it exactly.
class IntervalFinder {
public:
    explicit IntervalFinder(const std::vector<double>& limits)
        : limits_(limits), last_(static_cast<std::int64_t>(limits.size()) - 1),
          per_interval_(static_cast<double>(last_) / (limits.back() - limits.front())) {}

    std::int32_t interval_of(double value) const {
        if (!(value >= limits_.front()) || value >= limits_.back()) return -1;
        // Clamped to [0, last - 1], so limit[k] <= value < limit[k + 1] is
        // found within the limits.
        std::int64_t k = static_cast<std::int64_t>((value - limits_.front()) * per_interval_);
        k = std::clamp<std::int64_t>(k, 0, last_ - 1);
        while (limits_[static_cast<std::size_t>(k)] > value) --k;
        while (limits_[static_cast<std::size_t>(k) + 1] <= value) ++k;
        return static_cast<std::int32_t>(k);
    }

private:
    const std::vector<double>& limits_;
    std::int64_t last_;
    double per_interval_;
};

// Union-find over provisional labels; paths are shortened on every lookup.
class Parents {
public:
    Parents() : parent_{0} {}

    std::uint32_t create() {
        const auto label = static_cast<std::uint32_t>(parent_.size());
        parent_.push_back(label);
        return label;
    }
    std::size_t size() const { return parent_.size(); }

    std::uint32_t root(std::uint32_t label) {
        std::uint32_t top = label;
        while (parent_[top] != top) top = parent_[top];
        while (parent_[label] != top) label = std::exchange(parent_[label], top);
        return top;
    }
    void join(std::uint32_t up, std::uint32_t left) {
        const std::uint32_t up_root = root(up);
        const std::uint32_t left_root = root(left);
        if (up_root != left_root) parent_[left_root] = up_root;
    }

private:
    std::vector<std::uint32_t> parent_;
};

}  // namespace

Result<std::vector<double>> interval_limits(float nyquist_mps, std::uint64_t interval_splits, const ValidRange& range) {
    const double nyq = nyquist_mps;
    const double vmin = range.min;
    const double vmax = range.max;
    const double interval = (nyq + nyq) / static_cast<double>(interval_splits);

    // The low extension comes from the maximum and the high one from the
    // minimum; either can be negative and pull its end inwards.
    std::int64_t low = 0;
    std::int64_t high = 0;
    if (range.any && (vmax > nyq || vmin < -nyq)) {
        low = saturate_int64(std::ceil((vmax - nyq) / interval));
        high = saturate_int64(std::ceil(-(vmin + nyq) / interval));
    }

    const Int128 count = static_cast<Int128>(interval_splits) + high + low + 1;
    if (count > LIMIT_CAP) {
        const std::string velocities =
            range.any ? format_double(vmin) + ", " + format_double(vmax) : "no valid gates";
        return RadarError::dealiasing("requested " + decimal(count) + " Nyquist interval limits (interval_splits=" +
                                      std::to_string(interval_splits) + ", velocity range [" + velocities +
                                      "]), exceeding the " + std::to_string(LIMIT_CAP) +
                                      " cap \u2014 check nyquist and interval_splits are physically sane for this "
                                      "velocity data");
    }

    const double start = -nyq - static_cast<double>(low) * interval;
    const double end = static_cast<double>(high) * interval + nyq;
    std::vector<double> limits;
    if (count <= 0) return limits;
    const auto m = static_cast<std::size_t>(count);
    if (m == 1) return std::vector<double>{start};
    const double step = (end - start) / static_cast<double>(m - 1);
    limits.resize(m);
    for (std::size_t i = 0; i + 1 < m; ++i) limits[i] = static_cast<double>(i) * step + start;
    limits[m - 1] = end;
    return limits;
}

Labels label_regions(const Grid<float>& velocity, const GateList& valid, const std::vector<double>& limits,
                     Grid<std::int32_t> cells) {
    const std::size_t rays = velocity.rows();
    const auto intervals = static_cast<std::int32_t>(limits.size() - 1);
    Labels labels{std::move(cells), 0, {}, {}};
    GateList& labelled = labels.labelled;
    labelled.ray_start.reserve(rays + 1);

    // Pass 1: provisional labels (kept in the label grid), each one's
    // interval and gate count. A neighbour joins only within its interval.
    const IntervalFinder intervals_of(limits);
    Parents parents;
    std::vector<std::int32_t> interval_of{-1};
    std::vector<std::int64_t> gates_of{0};
    for (std::size_t r = 0; r < rays; ++r) {
        const float* v = velocity.row(r);
        std::int32_t* provisional = labels.grid.row(r);
        const std::int32_t* provisional_up = r > 0 ? labels.grid.row(r - 1) : nullptr;
        std::int64_t left_gate = -2;
        std::int32_t left_interval = -1;
        for (std::size_t i = valid.ray_start[r]; i < valid.ray_start[r + 1]; ++i) {
            const std::uint32_t g = valid.column[i];
            const std::int32_t k = intervals_of.interval_of(v[g]);
            if (k < 0) continue;
            std::uint32_t up = r > 0 ? static_cast<std::uint32_t>(provisional_up[g]) : 0;
            if (up != 0 && interval_of[up] != k) up = 0;
            const std::uint32_t left =
                left_gate + 1 == g && left_interval == k ? static_cast<std::uint32_t>(provisional[g - 1]) : 0;
            std::uint32_t label;
            if (up == 0 && left == 0) {
                label = parents.create();
                interval_of.push_back(k);
                gates_of.push_back(0);
            } else if (up == 0 || left == 0) {
                label = up != 0 ? up : left;
            } else {
                label = up;
                if (up != left) parents.join(up, left);
            }
            provisional[g] = static_cast<std::int32_t>(label);
            ++gates_of[label];
            labelled.column.push_back(g);
            left_gate = g;
            left_interval = k;
        }
        labelled.ray_start.push_back(labelled.column.size());
    }

    // Pass 2: a component's smallest provisional label belongs to its first
    // gate in raster order, so walking the labels upwards numbers components
    // as a raster scan would.
    std::vector<std::int64_t> per_interval(static_cast<std::size_t>(std::max(intervals, 0)), 0);
    std::vector<std::int32_t> number(parents.size(), 0);
    for (std::uint32_t p = 1; p < parents.size(); ++p) {
        const std::uint32_t root = parents.root(p);
        if (number[root] == 0) number[root] = static_cast<std::int32_t>(++per_interval[interval_of[p]]);
    }
    std::vector<std::int32_t> first_of_interval(per_interval.size(), 0);
    for (std::size_t k = 0; k < per_interval.size(); ++k) {
        first_of_interval[k] = static_cast<std::int32_t>(labels.count);
        labels.count += per_interval[k];
    }
    std::vector<std::int32_t> final_label(parents.size(), 0);
    labels.sizes.assign(static_cast<std::size_t>(labels.count) + 1, 0);
    for (std::uint32_t p = 1; p < parents.size(); ++p) {
        final_label[p] = first_of_interval[interval_of[p]] + number[parents.root(p)];
        labels.sizes[static_cast<std::size_t>(final_label[p])] += gates_of[p];
    }

    // Pass 3: provisional to final labels.
    for (std::size_t r = 0; r < rays; ++r) {
        std::int32_t* cell = labels.grid.row(r);
        for (std::size_t i = labelled.ray_start[r]; i < labelled.ray_start[r + 1]; ++i) {
            const std::uint32_t g = labelled.column[i];
            cell[g] = final_label[static_cast<std::uint32_t>(cell[g])];
        }
    }
    return labels;
}

}  // namespace vorlan::dealias
