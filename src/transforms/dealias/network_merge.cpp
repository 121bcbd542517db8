// Heaviest-edge-first merging of the region network, with the results of a
// direct reading bit for bit but without its linear scans:
// - the heaviest edge comes from the edges sorted once plus a max-heap of the
//   edges whose weight grew, stale entries skipped;
// - a node's neighbours are found through one index of live node pairs
//   instead of neighbour marks (each pair has at most one live edge, so the
//   order of a node's edge list never matters);
// - edges keep one stored orientation with a time stamp; the turning of every
//   edge of a new surviving node towards it is recorded once, as that node's
//   rebuild time, and read back when an edge is picked. Offsets are kept as
//   seen from the stored own node: the two orientations differ by an exact
//   sign change, so every sum comes out as if the edges had been turned.
#include <algorithm>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "network.hpp"
#include "pair_index.hpp"
#include "saturate.hpp"

namespace vorlan::dealias {
namespace {

class Merger {
public:
    Merger(EdgeTable edges, const std::vector<std::int64_t>& region_sizes)
        : edges_(std::move(edges)), gate_count_(region_sizes), fold_(region_sizes.size(), 0),
          first_member_(region_sizes.size()), last_member_(region_sizes.size()),
          next_member_(region_sizes.size(), NO_MEMBER), first_end_(region_sizes.size(), NO_END),
          next_end_(2 * edges_.weight.size(), NO_END),
          rebuilt_at_(region_sizes.size(), -1), set_at_(edges_.weight.size(), 0),
          live_pairs_(edges_.weight.size()) {
        for (std::size_t i = 0; i < region_sizes.size(); ++i) {
            first_member_[i] = last_member_[i] = static_cast<std::int32_t>(i);
        }
        for (std::uint32_t e = 0; e < edges_.weight.size(); ++e) {
            link_end(2 * e, edges_.own_node[e]);
            link_end(2 * e + 1, edges_.other_node[e]);
            live_pairs_.find_or_insert(pair_key(edges_.own_node[e], edges_.other_node[e]), e);
        }
        order_by_weight();
    }

    std::vector<std::int32_t> run() {
        for (std::int64_t merge = 0;; ++merge) {
            const std::int64_t e = pop_heaviest();
            if (e < 0) break;
            merge_along(static_cast<std::uint32_t>(e), merge);
        }
        return std::move(fold_);
    }

private:
    static constexpr std::int32_t NO_MEMBER = -1;
    static constexpr std::uint32_t NO_END = 0xFFFFFFFFu;

    void link_end(std::uint32_t end, std::int32_t node) {
        next_end_[end] = first_end_[node];
        first_end_[node] = end;
    }

    static std::uint64_t pair_key(std::int32_t a, std::int32_t b) {
        return a < b ? PairIndex::key(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b))
                     : PairIndex::key(static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(a));
    }

    // The edges as built, heaviest first and by edge number among equals:
    // a counting sort over the weights when they are few, else a sort.
    void order_by_weight() {
        const std::size_t edges = edges_.weight.size();
        const std::int32_t heaviest = edges == 0 ? 0 : *std::max_element(edges_.weight.begin(), edges_.weight.end());
        initial_.resize(edges);
        if (static_cast<std::size_t>(heaviest) > 4 * edges + 64) {
            for (std::uint32_t e = 0; e < edges; ++e) initial_[e] = key_of(e);
            std::sort(initial_.begin(), initial_.end(), std::greater<>());
            return;
        }
        // Slot of weight w: after every edge heavier than w.
        std::vector<std::size_t> first(static_cast<std::size_t>(heaviest) + 2, 0);
        for (const std::int32_t w : edges_.weight) ++first[static_cast<std::size_t>(heaviest - w) + 1];
        for (std::size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
        for (std::uint32_t e = 0; e < edges; ++e) initial_[first[static_cast<std::size_t>(heaviest - edges_.weight[e])]++] = key_of(e);
    }

    // Keys order by weight, then by lower edge number.
    std::uint64_t key_of(std::uint32_t e) const {
        return (static_cast<std::uint64_t>(edges_.weight[e]) << 32) | (0xFFFFFFFFu - e);
    }
    static std::uint32_t edge_of(std::uint64_t key) { return 0xFFFFFFFFu - static_cast<std::uint32_t>(key); }
    // A key whose weight is no longer its edge's (grown or dead) is stale.
    bool is_current(std::uint64_t key) const {
        const std::int32_t weight = edges_.weight[edge_of(key)];
        return weight >= 0 && static_cast<std::uint64_t>(weight) == key >> 32;
    }

    // The live edge of largest weight, -1 when none is left. The edges as
    // built come from one sorted list; only edges whose weight grew go
    // through the heap.
    std::int64_t pop_heaviest() {
        while (next_initial_ < initial_.size() && !is_current(initial_[next_initial_])) ++next_initial_;
        while (!grown_.empty() && !is_current(grown_.top())) grown_.pop();
        const bool from_initial = next_initial_ < initial_.size();
        if (!from_initial && grown_.empty()) return -1;
        if (from_initial && (grown_.empty() || initial_[next_initial_] > grown_.top())) {
            return edge_of(initial_[next_initial_++]);
        }
        const std::uint64_t top = grown_.top();
        grown_.pop();
        return edge_of(top);
    }

    // The node the edge is seen from now: its stored own node, unless the
    // other node was rebuilt as a survivor after both the edge was last set
    // and the own node was last rebuilt.
    std::int32_t current_own(std::uint32_t e) const {
        const std::int32_t p = edges_.own_node[e];
        const std::int32_t q = edges_.other_node[e];
        return rebuilt_at_[q] > std::max(set_at_[e], rebuilt_at_[p]) ? q : p;
    }
    float offset_from(std::uint32_t e, std::int32_t node) const {
        return edges_.own_node[e] == node ? edges_.offset_sum[e] : -edges_.offset_sum[e];
    }
    void set_offset_from(std::uint32_t e, std::int32_t node, float offset) {
        edges_.offset_sum[e] = edges_.own_node[e] == node ? offset : -offset;
    }
    std::int32_t far_end(std::uint32_t e, std::int32_t node) const {
        return edges_.own_node[e] == node ? edges_.other_node[e] : edges_.own_node[e];
    }

    void merge_along(std::uint32_t e, std::int64_t merge) {
        const std::int32_t a = current_own(e);
        const std::int32_t b = far_end(e, a);
        const std::int32_t w = edges_.weight[e];
        const std::int64_t d = saturate_int64(
            round_half_even(static_cast<double>(offset_from(e, a)) / static_cast<double>(w)));
        const bool a_survives = gate_count_[a] > gate_count_[b];
        const std::int32_t survivor = a_survives ? a : b;
        const std::int32_t absorbed = a_survives ? b : a;
        const std::int64_t shift = a_survives ? d : -d;
        const auto shift32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(shift)));

        edges_.weight[e] = EdgeTable::DEAD_EDGE;
        live_pairs_.erase(pair_key(a, b));
        // A new survivor turns all its edges towards itself (times: rebuild
        // 2m + 1, then edges moved over 2m + 2).
        if (survivor != last_survivor_) rebuilt_at_[survivor] = 2 * merge + 1;
        const std::int64_t moved_at = 2 * merge + 2;

        std::uint32_t end = std::exchange(first_end_[absorbed], NO_END);
        while (end != NO_END) {
            const std::uint32_t this_end = end;
            end = next_end_[this_end];
            const std::uint32_t x = this_end / 2;
            if (edges_.weight[x] < 0) continue;
            const std::int32_t k = far_end(x, absorbed);
            float offset = offset_from(x, absorbed);
            if (shift32 != 0) {
                const auto t = static_cast<float>(static_cast<std::int64_t>(edges_.weight[x]) * shift32);
                offset = t + offset;
            }
            live_pairs_.erase(pair_key(absorbed, k));
            const auto [kept, created] = live_pairs_.find_or_insert(pair_key(survivor, k), x);
            if (created) {
                edges_.own_node[x] = survivor;
                edges_.other_node[x] = k;
                edges_.offset_sum[x] = offset;
                set_at_[x] = moved_at;
                link_end(this_end, survivor);
            } else {
                const std::uint32_t y = *kept;
                edges_.weight[y] += edges_.weight[x];
                edges_.weight[x] = EdgeTable::DEAD_EDGE;
                set_offset_from(y, survivor, offset + offset_from(y, survivor));
                grown_.push(key_of(y));
            }
        }

        if (shift32 != 0) {
            for (std::int32_t r = first_member_[absorbed]; r != NO_MEMBER; r = next_member_[r]) {
                fold_[r] = wrapping_add(fold_[r], shift32);
            }
        }
        next_member_[last_member_[survivor]] = first_member_[absorbed];
        last_member_[survivor] = last_member_[absorbed];
        first_member_[absorbed] = last_member_[absorbed] = NO_MEMBER;
        gate_count_[survivor] += gate_count_[absorbed];
        gate_count_[absorbed] = 0;
        last_survivor_ = survivor;
    }

    EdgeTable edges_;
    std::vector<std::int64_t> gate_count_;
    std::vector<std::int32_t> fold_;
    // Each node's regions as a linked list through next_member_.
    std::vector<std::int32_t> first_member_;
    std::vector<std::int32_t> last_member_;
    std::vector<std::int32_t> next_member_;
    // The edges ending at each node, as a list of edge ends (2e and 2e + 1
    // for edge e) through next_end_, in no particular order: nothing depends
    // on it. Dead edges are skipped, not unlinked.
    std::vector<std::uint32_t> first_end_;
    std::vector<std::uint32_t> next_end_;
    std::vector<std::int64_t> rebuilt_at_;
    std::vector<std::int64_t> set_at_;
    // Live edge of each node pair.
    PairIndex live_pairs_;
    std::vector<std::uint64_t> initial_;
    std::size_t next_initial_ = 0;
    std::priority_queue<std::uint64_t> grown_;
    std::int32_t last_survivor_ = -1;
};

}  // namespace

std::vector<std::int32_t> merge_regions(EdgeTable edges, const std::vector<std::int64_t>& region_sizes) {
    return Merger(std::move(edges), region_sizes).run();
}

}  // namespace vorlan::dealias
