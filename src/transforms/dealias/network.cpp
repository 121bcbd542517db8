// The region network: the edge sums between touching regions and the edge
// table built from them. A direct reading steps every probe gate by gate and
// sorts every sample; here only labelled gates are visited, each probe finds
// its nearest labelled gate through the ray's gate list or a precomputed
// distance, and samples are summed per pair as they come (the order a stable
// sort would keep), with the same sums bit for bit.
#include "network.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "pair_index.hpp"

namespace vorlan::dealias {
namespace {

constexpr std::int64_t NONE = std::numeric_limits<std::int64_t>::min();

// The ray-axis neighbours, from one backward pass over the labelled gates.
struct RayNeighbours {
    // Per labelled gate, in the order of the list: how many rays on lies the
    // next labelled gate of its column (cyclically when the rays wrap; a lone
    // gate then finds itself at `rays`), 0 when there is none.
    std::vector<std::int32_t> next_distance;
    // Per column: where the search for the previous labelled ray starts, the
    // column's last labelled ray one turn back when the rays wrap.
    std::vector<std::int64_t> previous_start;
};

RayNeighbours ray_neighbours(const GateList& labelled, std::size_t gates, bool wrap) {
    const auto rays = static_cast<std::int64_t>(labelled.rays());
    RayNeighbours out{std::vector<std::int32_t>(labelled.column.size()), std::vector<std::int64_t>(gates, NONE)};
    std::vector<std::int64_t> upcoming(gates, NONE);
    // Where in the list each column's last labelled gate sits.
    std::vector<std::size_t> last_entry(gates, 0);
    std::vector<std::int64_t>& last = out.previous_start;
    for (std::int64_t r = rays - 1; r >= 0; --r) {
        for (std::size_t i = labelled.ray_start[r]; i < labelled.ray_start[r + 1]; ++i) {
            const std::uint32_t g = labelled.column[i];
            if (upcoming[g] == NONE) {
                last[g] = r;
                last_entry[g] = i;
                out.next_distance[i] = 0;
            } else {
                out.next_distance[i] = static_cast<std::int32_t>(upcoming[g] - r);
            }
            upcoming[g] = r;
        }
    }
    for (std::size_t g = 0; g < gates; ++g) {
        if (last[g] == NONE) continue;
        if (!wrap) {
            last[g] = NONE;
            continue;
        }
        // The last labelled ray's next one is the first, one turn on.
        out.next_distance[last_entry[g]] = static_cast<std::int32_t>(upcoming[g] + rays - last[g]);
        last[g] -= rays;
    }
    return out;
}

// Sums the samples of each pair in the order they are offered.
class EdgeAccumulator {
public:
    // A region has a few neighbours on average; the index grows if needed.
    explicit EdgeAccumulator(std::int64_t regions) : regions_(regions), index_(static_cast<std::size_t>(regions) * 3) {
        sums_.reserve(static_cast<std::size_t>(regions) * 3);
    }

    void add(std::int32_t own_label, double own_velocity, std::int32_t neighbour_label, double neighbour_velocity,
             int probe) {
        const std::uint64_t k =
            PairIndex::key(static_cast<std::uint32_t>(neighbour_label), static_cast<std::uint32_t>(own_label));
        // Neighbouring gates of one probe mostly repeat the last pair.
        Cached& cache = cached_[probe];
        if (cache.key != k) {
            const auto [index, created] = index_.find_or_insert(k, static_cast<std::uint32_t>(sums_.size()));
            if (created) {
                sums_.push_back({own_velocity, neighbour_velocity, own_label, neighbour_label, 1});
                cache = {k, *index};
                return;
            }
            cache = {k, *index};
        }
        EdgeSum& sum = sums_[cache.index];
        sum.own_sum += own_velocity;
        sum.neighbour_sum += neighbour_velocity;
        ++sum.count;
    }

    // Ordered by lower label through a counting sort over the labels, then
    // by higher label within each lower label's few sums.
    std::vector<EdgeSum> take_in_edge_order() {
        std::vector<std::size_t> start(static_cast<std::size_t>(regions_) + 2, 0);
        for (const EdgeSum& sum : sums_) ++start[static_cast<std::size_t>(sum.neighbour_label) + 1];
        for (std::size_t label = 1; label < start.size(); ++label) start[label] += start[label - 1];
        std::vector<EdgeSum> ordered(sums_.size());
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (const EdgeSum& sum : sums_) ordered[next[static_cast<std::size_t>(sum.neighbour_label)]++] = sum;
        for (std::size_t label = 0; label + 1 < start.size(); ++label) {
            std::sort(ordered.begin() + static_cast<std::ptrdiff_t>(start[label]),
                      ordered.begin() + static_cast<std::ptrdiff_t>(start[label + 1]),
                      [](const EdgeSum& a, const EdgeSum& b) { return a.own_label < b.own_label; });
        }
        return ordered;
    }

private:
    struct Cached {
        std::uint64_t key = 0;
        std::uint32_t index = 0;
    };
    std::int64_t regions_;
    PairIndex index_;
    std::vector<EdgeSum> sums_;
    Cached cached_[4];
};

}  // namespace

std::vector<EdgeSum> find_edge_sums(const Labels& labels, const Grid<float>& velocity, bool rays_wrap_around,
                                    std::int32_t skip_between_rays, std::int32_t skip_along_ray) {
    const Grid<std::int32_t>& grid = labels.grid;
    const auto rays = static_cast<std::int64_t>(grid.rows());
    const auto gates = static_cast<std::int64_t>(grid.columns());
    EdgeAccumulator edges(labels.count);
    if (rays == 0 || gates == 0) return edges.take_in_edge_order();

    // A probe looks at its first candidate and then at most skip more gates.
    const std::int64_t ray_reach = static_cast<std::int64_t>(skip_between_rays) + 1;
    const std::int64_t gate_reach = static_cast<std::int64_t>(skip_along_ray) + 1;

    const GateList& labelled = labels.labelled;
    const RayNeighbours neighbours = ray_neighbours(labelled, static_cast<std::size_t>(gates), rays_wrap_around);
    // Last labelled ray above the current one, per column.
    std::vector<std::int64_t> previous_ray = neighbours.previous_start;

    // Found rays lie at most one turn away.
    auto ray_index = [rays](std::int64_t r) {
        return static_cast<std::size_t>(r < 0 ? r + rays : r >= rays ? r - rays : r);
    };
    for (std::int64_t r = 0; r < rays; ++r) {
        const std::int32_t* row = grid.row(static_cast<std::size_t>(r));
        const float* v = velocity.row(static_cast<std::size_t>(r));
        const std::size_t first = labelled.ray_start[r];
        const std::size_t end = labelled.ray_start[r + 1];
        for (std::size_t i = first; i < end; ++i) {
            const std::int64_t g = labelled.column[i];
            const std::int32_t own = row[g];
            const double own_velocity = v[g];
            auto probe = [&](std::size_t found_ray, std::int64_t found_gate, int direction) {
                const std::int32_t neighbour = grid.at_unchecked(found_ray, static_cast<std::size_t>(found_gate));
                // Only the higher label's side makes an edge.
                if (neighbour < own) {
                    edges.add(own, own_velocity, neighbour,
                              velocity.at_unchecked(found_ray, static_cast<std::size_t>(found_gate)), direction);
                }
            };
            if (previous_ray[g] != NONE && r - previous_ray[g] <= ray_reach) probe(ray_index(previous_ray[g]), g, 0);
            previous_ray[g] = r;
            const std::int32_t next_ray = neighbours.next_distance[i];
            if (next_ray != 0 && next_ray <= ray_reach) probe(ray_index(r + next_ray), g, 1);
            // The neighbouring entries of the ray are its nearest labelled gates.
            if (i > first && g - labelled.column[i - 1] <= gate_reach) {
                probe(static_cast<std::size_t>(r), labelled.column[i - 1], 2);
            }
            if (i + 1 < end && labelled.column[i + 1] - g <= gate_reach) {
                probe(static_cast<std::size_t>(r), labelled.column[i + 1], 3);
            }
        }
    }
    return edges.take_in_edge_order();
}

EdgeTable build_edge_table(const std::vector<EdgeSum>& sums, float nyquist_mps) {
    const double nyq = nyquist_mps;
    EdgeTable table;
    table.own_node.reserve(sums.size());
    table.other_node.reserve(sums.size());
    table.offset_sum.reserve(sums.size());
    table.weight.reserve(sums.size());
    for (const EdgeSum& sum : sums) {
        table.own_node.push_back(sum.own_label);
        table.other_node.push_back(sum.neighbour_label);
        table.offset_sum.push_back(static_cast<float>((sum.own_sum - sum.neighbour_sum) / (nyq + nyq)));
        table.weight.push_back(sum.count);
    }
    return table;
}

}  // namespace vorlan::dealias
