// One grid pass per interval, stepping probes, a stable sort of every
// sample, a linear scan for the heaviest edge and neighbour marks rebuilt
// whenever the survivor changes.
#include "literal_dealias.hpp"

#include <algorithm>
#include <map>
#include <vector>

#include "transforms/dealias/label.hpp"
#include "transforms/dealias/saturate.hpp"
#include "transforms/dealias/sweep.hpp"

namespace vorlan::dealias::testing {
namespace {

// Follows parent links up to the root. A second pass then points every node on that path straight
// at the root, so later lookups are short.
std::int64_t find_root(std::vector<std::int64_t>& parent, std::int64_t label) {
    std::int64_t root = label;
    while (parent[root] != root) root = parent[root];
    while (parent[label] != root) {
        const std::int64_t up = parent[label];
        parent[label] = root;
        label = up;
    }
    return root;
}

// Labels each interval [limits[k], limits[k+1]) on its own, in two raster passes. The first pass
// gives provisional labels from the up and left neighbours and records joins in a union-find over
// parent. The second pass renumbers each root by where it first appears, offset by the regions of
// all lower intervals. Rays never wrap here. The Labels fields other than grid and count are left
// empty.
Labels literal_labels(const Grid<float>& velocity, const Grid<bool>& valid, const std::vector<double>& limits) {
    const std::size_t rays = velocity.rows();
    const std::size_t gates = velocity.columns();
    Labels labels{Grid<std::int32_t>(rays, gates), 0, {}, {}};
    for (std::size_t k = 0; k + 1 < limits.size(); ++k) {
        const double lo = limits[k];
        const double hi = limits[k + 1];
        auto member = [&](std::size_t r, std::size_t g) {
            const double v = velocity.at_unchecked(r, g);
            // The interval is half-open: a velocity equal to hi belongs to it only as the lo of
            // the next interval, so the top limit belongs to none.
            return valid.at_unchecked(r, g) && lo <= v && v < hi;
        };
        // Entry 0 reserves provisional label 0 for "not a member", so the up and left lookups read
        // 0 at the grid edge or on a non-member gate.
        std::vector<std::int64_t> parent{0};
        Grid<std::int64_t> provisional(rays, gates);
        for (std::size_t r = 0; r < rays; ++r) {
            for (std::size_t g = 0; g < gates; ++g) {
                if (!member(r, g)) continue;
                const std::int64_t up = r > 0 ? provisional.at_unchecked(r - 1, g) : 0;
                const std::int64_t left = g > 0 ? provisional.at_unchecked(r, g - 1) : 0;
                std::int64_t label;
                if (up == 0 && left == 0) {
                    // A fresh provisional label is the next index in parent and starts as its own
                    // root.
                    label = static_cast<std::int64_t>(parent.size());
                    parent.push_back(label);
                } else if (up == 0 || left == 0) {
                    label = up != 0 ? up : left;
                } else if (up == left) {
                    label = up;
                } else {
                    label = up;
                    const std::int64_t up_root = find_root(parent, up);
                    const std::int64_t left_root = find_root(parent, left);
                    if (up_root != left_root) parent[left_root] = up_root;
                }
                provisional.at_unchecked(r, g) = label;
            }
        }
        // Maps each root to its final number within this interval. emplace leaves an existing
        // entry alone, so a root keeps the number of its first raster appearance. A new root gets
        // the size before insertion plus 1, giving 1, 2, 3 in order.
        std::map<std::int64_t, std::int64_t> number;
        // This interval's numbers start just above all regions counted so far. For example, with 3
        // earlier regions its first region becomes 4.
        const auto base = static_cast<std::int32_t>(labels.count);
        for (std::size_t r = 0; r < rays; ++r) {
            for (std::size_t g = 0; g < gates; ++g) {
                if (provisional.at_unchecked(r, g) == 0) continue;
                const std::int64_t root = find_root(parent, provisional.at_unchecked(r, g));
                auto [it, created] = number.emplace(root, static_cast<std::int64_t>(number.size()) + 1);
                labels.grid.at_unchecked(r, g) = base + static_cast<std::int32_t>(it->second);
            }
        }
        labels.count += static_cast<std::int64_t>(number.size());
    }
    return labels;
}

// One probe hit: the velocities of the probing gate and the gate it found, and their labels.
struct Sample {
    double own_velocity;
    double neighbour_velocity;
    std::int32_t own_label;
    std::int32_t neighbour_label;
};

// Every labelled gate probes up, down, left and right. A probe steps up to skip + 1 gates, passes
// over unlabelled ones and stops at the first labelled gate. It records a sample only when that
// gate is in another region, so a nearer gate of the gate's own region hides any region behind it.
// Each contact is therefore seen from both sides, giving samples in both label orders.
std::vector<Sample> literal_samples(const Labels& labels, const Grid<float>& velocity, bool wrap,
                                    std::int32_t skip_rays, std::int32_t skip_gates) {
    const auto rays = static_cast<std::int64_t>(labels.grid.rows());
    const auto gates = static_cast<std::int64_t>(labels.grid.columns());
    auto label_at = [&](std::int64_t r, std::int64_t g) {
        return labels.grid.at_unchecked(static_cast<std::size_t>(r), static_cast<std::size_t>(g));
    };
    std::vector<Sample> samples;
    for (std::int64_t r = 0; r < rays; ++r) {
        for (std::int64_t g = 0; g < gates; ++g) {
            const std::int32_t own = label_at(r, g);
            if (own == 0) continue;
            // dr / dg: the step of the probe; ray probes wrap when asked.
            auto probe = [&](std::int64_t dr, std::int64_t dg) {
                const bool ray_probe = dr != 0;
                const std::int64_t skip = ray_probe ? skip_rays : skip_gates;
                std::int64_t cr = r;
                std::int64_t cg = g;
                for (std::int64_t step = 0; step <= skip; ++step) {
                    cr += dr;
                    cg += dg;
                    // One ray step moves cr to at most -1 or rays, and adding rays before the
                    // modulo maps both back into range. With a single ray, the probe lands on the
                    // gate itself and records nothing.
                    if (ray_probe && wrap) cr = (cr + rays) % rays;
                    // Gate probes never wrap, and neither do ray probes without wrap: leaving the
                    // grid ends the probe.
                    if (cr < 0 || cr >= rays || cg < 0 || cg >= gates) return;
                    const std::int32_t found = label_at(cr, cg);
                    if (found == 0) continue;
                    if (found != own) {
                        samples.push_back({velocity.at_unchecked(static_cast<std::size_t>(r), static_cast<std::size_t>(g)),
                                           velocity.at_unchecked(static_cast<std::size_t>(cr), static_cast<std::size_t>(cg)),
                                           own, found});
                    }
                    // Any labelled gate ends the probe, whether or not it was recorded.
                    return;
                }
            };
            probe(-1, 0);
            probe(1, 0);
            probe(0, -1);
            probe(0, 1);
        }
    }
    return samples;
}

// The edge arrays own_node, other_node, weight and offset_sum are indexed by edge number, and
// node_edges lists the edge numbers at each node. neighbour_marked and neighbour_edge map each
// neighbour of last_survivor to the edge reaching it. gate_count, members and fold are indexed by
// label. members[n] lists the original labels now merged into n, and fold holds each original
// label's fold.
struct LiteralNetwork {
    std::vector<std::int32_t> own_node, other_node, weight;
    std::vector<float> offset_sum;
    std::vector<std::vector<std::uint64_t>> node_edges;
    std::vector<bool> neighbour_marked;
    std::vector<std::uint64_t> neighbour_edge;
    std::int64_t last_survivor = -1;
    std::vector<std::int64_t> gate_count;
    std::vector<std::vector<std::uint64_t>> members;
    std::vector<std::int32_t> fold;

    // Swapping the ends and negating the sum keeps offset_sum measured from own_node to
    // other_node.
    void turn_round(std::uint64_t x) {
        std::swap(own_node[x], other_node[x]);
        offset_sum[x] = -offset_sum[x];
    }
    // Erases the first occurrence of edge x from the node's list and does nothing if x is absent.
    void remove(std::uint64_t x, std::int64_t node) {
        auto& list = node_edges[node];
        auto it = std::find(list.begin(), list.end(), x);
        if (it != list.end()) list.erase(it);
    }
};

LiteralNetwork literal_network(std::vector<Sample> samples, const std::vector<std::int64_t>& sizes, double nyq) {
    // A stable sort by neighbour label, then own label, puts all samples of one ordered pair next
    // to each other, so one pass can sum them.
    std::stable_sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
        return a.neighbour_label != b.neighbour_label ? a.neighbour_label < b.neighbour_label
                                                      : a.own_label < b.own_label;
    });
    struct Sum {
        double own_sum, neighbour_sum;
        std::int32_t own_label, neighbour_label, count;
    };
    std::vector<Sum> sums;
    for (const Sample& s : samples) {
        if (!sums.empty() && sums.back().own_label == s.own_label && sums.back().neighbour_label == s.neighbour_label) {
            sums.back().own_sum += s.own_velocity;
            sums.back().neighbour_sum += s.neighbour_velocity;
            ++sums.back().count;
        } else {
            sums.push_back({s.own_velocity, s.neighbour_velocity, s.own_label, s.neighbour_label, 1});
        }
    }
    LiteralNetwork net;
    const std::size_t nodes = sizes.size();
    net.gate_count = sizes;
    net.members.resize(nodes);
    for (std::size_t i = 0; i < nodes; ++i) net.members[i] = {i};
    net.fold.assign(nodes, 0);
    net.node_edges.resize(nodes);
    for (const Sum& s : sums) {
        // Each contact was sampled from both sides. Only the copy with the higher own label
        // becomes an edge, so edges come out ordered by lower label, then higher.
        if (s.own_label <= s.neighbour_label) continue;
        const std::uint64_t e = net.weight.size();
        net.own_node.push_back(s.own_label);
        net.other_node.push_back(s.neighbour_label);
        // The own-minus-neighbour velocity difference is expressed in Nyquist intervals of width
        // 2·nyq. For example, sums 30 and 3 with nyq 4.5 give 27 / 9 = 3.
        net.offset_sum.push_back(static_cast<float>((s.own_sum - s.neighbour_sum) / (nyq + nyq)));
        net.weight.push_back(s.count);
        net.node_edges[s.own_label].push_back(e);
        net.node_edges[s.neighbour_label].push_back(e);
    }
    net.neighbour_marked.assign(nodes, false);
    net.neighbour_edge.assign(nodes, 0);
    return net;
}

// Repeatedly picks the heaviest remaining edge; on ties the lowest edge number wins, since the
// comparison is strict. A merged or combined edge gets weight -999, so the loop ends once every
// edge is dead. The mean offset is rounded half to even into d. The node with more gates survives,
// and on a tie the other_node survives and the own node is shifted. Example: edge (2, 1, 9.6, 10)
// with sizes 40 and 100 gives d = 1. Node 2 is larger, so node 1 is shifted by 1.
void literal_merge(LiteralNetwork& net) {
    for (;;) {
        if (net.weight.empty()) return;
        std::size_t e = 0;
        for (std::size_t x = 1; x < net.weight.size(); ++x) {
            if (net.weight[x] > net.weight[e]) e = x;
        }
        if (net.weight[e] < 0) return;
        const std::int64_t a = net.own_node[e];
        const std::int64_t b = net.other_node[e];
        const std::int32_t w = net.weight[e];
        const std::int64_t d =
            saturate_int64(round_half_even(static_cast<double>(net.offset_sum[e]) / static_cast<double>(w)));
        std::int64_t survivor, absorbed, s;
        if (net.gate_count[a] > net.gate_count[b]) {
            survivor = a, absorbed = b, s = d;
        } else {
            survivor = b, absorbed = a, s = -d;
        }
        // Only the low 32 bits of s are kept, matching the wrapping 32-bit fold arithmetic.
        const auto s32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(s)));
        if (s32 != 0) {
            for (std::uint64_t r : net.members[absorbed]) net.fold[r] = wrapping_add(net.fold[r], s32);
            // Every gate of the absorbed node rose by s intervals. Each of its edges therefore
            // changes by weight·s: the sum rises when the absorbed node is the own side and falls
            // otherwise. Edge e is still in this list and gets adjusted too, but it is killed just
            // below.
            for (std::uint64_t x : net.node_edges[absorbed]) {
                const auto t = static_cast<float>(static_cast<std::int64_t>(net.weight[x]) * s32);
                if (net.own_node[x] == absorbed) {
                    net.offset_sum[x] = t + net.offset_sum[x];
                } else {
                    net.offset_sum[x] = net.offset_sum[x] - t;
                }
            }
        }
        auto& moved = net.members[absorbed];
        net.members[survivor].insert(net.members[survivor].end(), moved.begin(), moved.end());
        moved.clear();
        net.gate_count[survivor] += net.gate_count[absorbed];
        net.gate_count[absorbed] = 0;
        net.weight[e] = -999;
        net.remove(e, absorbed);
        net.remove(e, survivor);
        // The absorbed node was a neighbour of the survivor through e and no longer is one.
        net.neighbour_marked[absorbed] = false;
        // The copy is taken after e is removed, so it holds only the absorbed node's other edges.
        const std::vector<std::uint64_t> copy = net.node_edges[absorbed];
        // Marks are rebuilt only when the survivor changes. When it does, every survivor edge is
        // turned so the survivor is own_node, and each neighbour is mapped to its edge. A repeat
        // survivor keeps the marks from the previous round, which already include the edges it
        // took over.
        if (survivor != net.last_survivor) {
            std::fill(net.neighbour_marked.begin(), net.neighbour_marked.end(), false);
            for (std::uint64_t x : net.node_edges[survivor]) {
                if (net.other_node[x] == survivor) net.turn_round(x);
                const std::int64_t k = net.other_node[x];
                net.neighbour_marked[k] = true;
                net.neighbour_edge[k] = x;
            }
        }
        // Each absorbed edge is turned so the absorbed node is own_node and then re-pointed at the
        // survivor. If the survivor already reaches neighbour k, the weight and offset of x are
        // added into that edge y, and x is killed and dropped from both lists. Otherwise x becomes
        // the survivor's edge to k.
        for (std::uint64_t x : copy) {
            if (net.other_node[x] == absorbed) net.turn_round(x);
            net.own_node[x] = static_cast<std::int32_t>(survivor);
            const std::int64_t k = net.other_node[x];
            if (net.neighbour_marked[k]) {
                const std::uint64_t y = net.neighbour_edge[k];
                net.weight[y] += net.weight[x];
                net.weight[x] = -999;
                net.offset_sum[y] = net.offset_sum[x] + net.offset_sum[y];
                net.remove(x, absorbed);
                net.remove(x, k);
            } else {
                net.neighbour_marked[k] = true;
                net.neighbour_edge[k] = x;
            }
        }
        auto& left = net.node_edges[absorbed];
        // Edges that were not combined now belong to the survivor.
        net.node_edges[survivor].insert(net.node_edges[survivor].end(), left.begin(), left.end());
        left.clear();
        net.last_survivor = survivor;
    }
}

}  // namespace

// First finds the range of valid velocities. It then builds the limits, labels regions, counts
// gates per label, samples contacts, builds and merges the network, and optionally centres the
// folds. Each valid gate receives the fold of its label. Invalid gates, and every gate on the
// early returns, keep the grid's initial value.
Grid<std::int32_t> literal_dealias(const Grid<float>& velocity, const Grid<bool>& valid, float nyquist_mps,
                                   bool rays_wrap_around, const DealiasOptions& options) {
    Grid<std::int32_t> folds(velocity.rows(), velocity.columns());
    ValidRange range;
    for (std::size_t i = 0; i < velocity.size(); ++i) {
        if (!valid.data()[i]) continue;
        const float v = velocity.data()[i];
        // The range starts empty (any false). The first valid gate sets both ends, and later gates
        // widen them.
        range = range.any ? ValidRange{true, std::min(range.min, v), std::max(range.max, v)} : ValidRange{true, v, v};
    }
    const std::vector<double> limits = interval_limits(nyquist_mps, options.interval_splits, range).value();
    // Fewer than two limits leave no interval to label.
    if (limits.size() < 2) return folds;
    const Labels labels = literal_labels(velocity, valid, limits);
    // With fewer than two regions there is nothing to merge.
    if (labels.count < 2) return folds;
    std::vector<std::int64_t> sizes(static_cast<std::size_t>(labels.count) + 1, 0);
    for (std::size_t i = 0; i < labels.grid.size(); ++i) {
        // Label 0 means no region and is not counted, so sizes[0] stays 0.
        if (labels.grid.data()[i] >= 1) ++sizes[static_cast<std::size_t>(labels.grid.data()[i])];
    }
    std::vector<Sample> samples =
        literal_samples(labels, velocity, rays_wrap_around, options.skip_between_rays, options.skip_along_ray);
    if (samples.empty()) return folds;
    LiteralNetwork net = literal_network(std::move(samples), sizes, nyquist_mps);
    literal_merge(net);
    if (options.centered) center_folds(net.fold, sizes);
    for (std::size_t i = 0; i < folds.size(); ++i) {
        if (valid.data()[i]) folds.data()[i] = net.fold[static_cast<std::size_t>(labels.grid.data()[i])];
    }
    return folds;
}

}  // namespace vorlan::dealias::testing
