// The region network: which regions are joined, by how many samples, and
// the merging of regions along the heaviest edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fields.hpp"
#include "transforms/dealias/network.hpp"
#include "transforms/dealias/sweep.hpp"

namespace vorlan::dealias::testing {
namespace {

// Keeps only the labels and the sample count of an edge sum. The defaulted == lets whole vectors
// be compared with EXPECT_EQ.
struct Pair {
    std::int32_t own;
    std::int32_t neighbour;
    std::int32_t count;
    bool operator==(const Pair&) const = default;
};

// Labels as labelling leaves them, from a label grid.
Labels labels_of(const Grid<std::int32_t>& grid) {
    // The count is taken as the largest label. The sizes are left empty, and the last field comes
    // from valid_gates over the labelled gates.
    Grid<bool> labelled(grid.rows(), grid.columns());
    for (std::size_t i = 0; i < grid.size(); ++i) labelled.data()[i] = grid.data()[i] != 0;
    return {grid, *std::max_element(grid.data(), grid.data() + grid.size()), {}, valid_gates(labelled)};
}

std::vector<Pair> pairs_of(const Grid<std::int32_t>& labels, bool wrap, std::int32_t skip_rays,
                           std::int32_t skip_gates) {
    const Labels regions = labels_of(labels);
    std::vector<Pair> pairs;
    // Velocities are all zero here, since only the pairs and counts are compared.
    for (const EdgeSum& sum : find_edge_sums(regions, Grid<float>(labels.rows(), labels.columns()), wrap, skip_rays,
                                             skip_gates)) {
        pairs.push_back({sum.own_label, sum.neighbour_label, sum.count});
    }
    return pairs;
}

// A skip of n lets a probe take n + 1 steps. So skip 3 reaches a region 4 gates away across 3
// empty gates, while skip 2 stops on an empty gate. With two rays wrapped, each gate of ray 1
// reaches ray 0 both upward and downward. Over 4 gates that makes the count 8.
TEST(FindEdgeSums, ProbesFindTheNearestLabelledGate) {
    struct Case {
        const char* what;
        Grid<std::int32_t> labels;
        bool wrap;
        std::int32_t skip_rays, skip_gates;
        std::vector<Pair> pairs;
    } cases[] = {
        {"contact over one ray boundary", grid_of<std::int32_t>({{3, 3, 3, 3}, {5, 5, 5, 5}}), false, 0, 0, {{5, 3, 4}}},
        {"two rays wrapped touch twice", grid_of<std::int32_t>({{3, 3, 3, 3}, {5, 5, 5, 5}}), true, 0, 0, {{5, 3, 8}}},
        {"gap of 3 bridged by skip 3", grid_of<std::int32_t>({{1, 0, 0, 0, 2}}), false, 0, 3, {{2, 1, 1}}},
        {"gap of 3 not bridged by skip 2", grid_of<std::int32_t>({{1, 0, 0, 0, 2}}), false, 0, 2, {}},
        {"skip 0 needs contact", grid_of<std::int32_t>({{1, 0, 2, 3}}), false, 0, 0, {{3, 2, 1}}},
        {"first and last ray join when wrapped", grid_of<std::int32_t>({{1}, {2}, {3}}), true, 0, 0,
         {{2, 1, 1}, {3, 1, 1}, {3, 2, 1}}},
        {"first and last ray apart otherwise", grid_of<std::int32_t>({{1}, {2}, {3}}), false, 0, 0,
         {{2, 1, 1}, {3, 2, 1}}},
        {"ray gaps wrap too", grid_of<std::int32_t>({{1}, {0}, {0}, {2}, {0}}), true, 2, 0, {{2, 1, 2}}},
        {"one wrapped ray finds itself", grid_of<std::int32_t>({{1, 2}}), true, 1, 0, {{2, 1, 1}}},
        {"own region nearer hides another", grid_of<std::int32_t>({{1, 0, 1, 2}}), false, 0, 3, {{2, 1, 1}}},
        {"edges ordered by lower then higher label", grid_of<std::int32_t>({{1, 2}, {3, 3}}), false, 0, 0,
         {{2, 1, 1}, {3, 1, 1}, {3, 2, 1}}},
    };
    for (const auto& c : cases) EXPECT_EQ(pairs_of(c.labels, c.wrap, c.skip_rays, c.skip_gates), c.pairs) << c.what;
}

// Region 2's gates (10 and 20) each touch region 1 (1 and 2). The sums from the higher label's
// side are 30 and 3. The table offset is (30 - 3) / (2·4.5) = 3 with weight 2.
TEST(FindEdgeSums, SumsVelocitiesFromTheHigherLabelsSide) {
    const Labels labels = labels_of(grid_of<std::int32_t>({{1, 1}, {2, 2}}));
    const Grid<float> velocity = grid_of<float>({{1, 2}, {10, 20}});
    const std::vector<EdgeSum> sums = find_edge_sums(labels, velocity, false, 0, 0);
    ASSERT_EQ(sums.size(), 1u);
    EXPECT_EQ(sums[0].own_sum, 30);
    EXPECT_EQ(sums[0].neighbour_sum, 3);
    const EdgeTable table = build_edge_table(sums, 4.5f);
    EXPECT_EQ(table.own_node, std::vector<std::int32_t>{2});
    EXPECT_EQ(table.other_node, std::vector<std::int32_t>{1});
    EXPECT_EQ(table.offset_sum, std::vector<float>{3});
    EXPECT_EQ(table.weight, std::vector<std::int32_t>{2});
}

struct Edge {
    std::int32_t own, other;
    float offset_sum;
    std::int32_t weight;
};

// Fills an EdgeTable directly, skipping sampling. The sizes are indexed by label, with entry 0
// unused.
std::vector<std::int32_t> merged(const std::vector<Edge>& edges, const std::vector<std::int64_t>& sizes) {
    EdgeTable table;
    for (const Edge& e : edges) {
        table.own_node.push_back(e.own);
        table.other_node.push_back(e.other);
        table.offset_sum.push_back(e.offset_sum);
        table.weight.push_back(e.weight);
    }
    return merge_regions(std::move(table), sizes);
}

// Trace of "folds add up": edge (2, 1) with mean 1 is heaviest. Node 2 has 10 gates against 5, so
// node 1 gets fold 1. Edge (3, 2) then has mean 2. Node 3 has 50 gates against 15, so node 2's
// members {2, 1} gain 2, giving folds 2 and 3.
TEST(MergeRegions, TheSmallerSideIsUnfoldedByTheRoundedMean) {
    struct Case {
        const char* what;
        std::vector<Edge> edges;
        std::vector<std::int64_t> sizes;
        std::vector<std::int32_t> folds;
    } cases[] = {
        {"other side smaller", {{2, 1, 9.6f, 10}}, {0, 40, 100}, {0, 1, 0}},
        {"own side smaller", {{2, 1, 9.6f, 10}}, {0, 100, 40}, {0, 0, -1}},
        {"equal sides unfold the own node", {{2, 1, 9.6f, 10}}, {0, 50, 50}, {0, 0, -1}},
        {"a mean of 0.5 rounds to 0", {{2, 1, 5, 10}}, {0, 40, 100}, {0, 0, 0}},
        {"a mean of 1.5 rounds to 2", {{2, 1, 15, 10}}, {0, 40, 100}, {0, 2, 0}},
        // Had (3, 1) gone first, region 3 would have absorbed region 1.
        {"equal weights go by edge number", {{2, 1, 4, 4}, {3, 1, 8, 4}}, {0, 10, 10, 15}, {0, 0, -1, -2}},
        {"folds add up along the merges", {{2, 1, 10, 10}, {3, 2, 10, 5}}, {0, 5, 10, 50}, {0, 3, 2, 0}},
        // Alone (3, 2) means 0.25 and leaves region 3; with (3, 1) folded in it means 1.
        {"an absorbed node's edge joins the survivor's", {{2, 1, 0, 10}, {3, 1, 6, 3}, {3, 2, 1, 4}}, {0, 5, 100, 5},
         {0, 0, 0, -1}},
    };
    for (const auto& c : cases) EXPECT_EQ(merged(c.edges, c.sizes), c.folds) << c.what;
}

// The gate-weighted mean fold is rounded half to even and subtracted from every entry, index 0
// included. For example, (300·1 + 100·0) / 400 = 0.75 rounds to 1. A mean of 0.5 rounds to 0 and
// leaves the folds unchanged, and -1.5 rounds to -2.
TEST(CenterFolds, SubtractsTheRoundedWeightedMean) {
    struct Case {
        std::vector<std::int32_t> folds;
        std::vector<std::int64_t> sizes;
        std::vector<std::int32_t> centred;
    } cases[] = {
        {{0, 1, 0}, {0, 300, 100}, {-1, 0, -1}},
        {{0, 1, 0}, {0, 100, 100}, {0, 1, 0}},
        {{0, -1, -2}, {0, 100, 100}, {2, 1, 0}},
    };
    for (auto& c : cases) {
        center_folds(c.folds, c.sizes);
        EXPECT_EQ(c.folds, c.centred);
    }
}

}  // namespace
}  // namespace vorlan::dealias::testing
