// The region network (regions as nodes, touching regions joined by edges)
// and the merging of regions along the heaviest edges first.
#pragma once

#include <cstdint>
#include <vector>

#include "../../util/grid.hpp"
#include "label.hpp"

namespace vorlan::dealias {

// The samples of one region pair seen from the higher label's side: each
// sample is a probing gate of `own_label` and the nearest labelled gate of
// `neighbour_label` in one of its four directions.
struct EdgeSum {
    double own_sum = 0;
    double neighbour_sum = 0;
    std::int32_t own_label = 0;
    std::int32_t neighbour_label = 0;
    std::int32_t count = 0;
};

// One sum per touching pair with own_label > neighbour_label, in ascending
// order of (neighbour_label, own_label); velocities are summed in raster
// order of the probing gate, its probes in the order previous ray, next ray,
// previous gate, next gate. Only the ray axis wraps, when asked to.
std::vector<EdgeSum> find_edge_sums(const Labels& labels, const Grid<float>& velocity, bool rays_wrap_around,
                                    std::int32_t skip_between_rays, std::int32_t skip_along_ray);

struct EdgeTable {
    std::vector<std::int32_t> own_node;
    std::vector<std::int32_t> other_node;
    // Own-side minus other-side velocity sum, in units of 2 x nyquist.
    std::vector<float> offset_sum;
    // Samples behind the edge; DEAD_EDGE once merged away.
    std::vector<std::int32_t> weight;

    static constexpr std::int32_t DEAD_EDGE = -999;
};

// Edge e joins the regions of sums[e], seen from its higher label.
EdgeTable build_edge_table(const std::vector<EdgeSum>& sums, float nyquist_mps);

// Joins regions along the heaviest live edge (lowest edge number on ties)
// until none is left, unfolding the side with fewer gates (the edge's own
// side on equal counts) by the rounded mean offset. Returns the fold number
// of every region, entry 0 (no region) being 0. `region_sizes` has one
// entry per label, 0 first.
std::vector<std::int32_t> merge_regions(EdgeTable edges, const std::vector<std::int64_t>& region_sizes);

}  // namespace vorlan::dealias
