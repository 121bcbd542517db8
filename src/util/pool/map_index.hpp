// Parallel maps over indices: values back in index order, whatever order the
// items started in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

#include "../../errors.hpp"
#include "for_each_index.hpp"
#include "spread.hpp"

namespace vorlan::pool {

// Like for_each_index with body(i) -> Result<T, E>, the items started in the
// order of `start_order`, a permutation of [0, n) (largest first, say, so that
// no large item is left to run alone at the end); the values come back in
// index order. The failure returned is that of the item earliest in
// `start_order` among those run, as a run on one thread meets it.
template <class T, class E, class Body>
Result<std::vector<T>, E> map_index_started_in(std::span<const std::size_t> start_order, Body&& body,
                                               Spread spread = Spread::Workers) {
    const std::size_t n = start_order.size();
    // A pointer per item until it is done: items that fail early (a buffer of
    // a million empty records, say) must not cost a whole value each first.
    std::vector<std::unique_ptr<T>> slots(n);
    auto status = for_each_index<E>(
        n,
        [&](std::size_t k) -> Result<void, E> {
            const std::size_t i = start_order[k];
            auto result = body(i);
            if (!result) return std::move(result).error();
            slots[i] = std::make_unique<T>(std::move(result).value());
            return Ok{};
        },
        spread);
    if (!status) return std::move(status).error();
    std::vector<T> values;
    values.reserve(n);
    for (auto& slot : slots) {
        values.push_back(std::move(*slot));
        slot.reset();
    }
    return values;
}

// map_index_started_in with the items started in index order.
template <class T, class E, class Body>
Result<std::vector<T>, E> map_index(std::size_t n, Body&& body, Spread spread = Spread::Workers) {
    std::vector<std::size_t> in_order(n);
    std::iota(in_order.begin(), in_order.end(), std::size_t{0});
    return map_index_started_in<T, E>(in_order, std::forward<Body>(body), spread);
}

// The indices [0, n) ordered by cost_of(i), largest first (ties in index
// order): a start order for map_index_started_in.
template <class CostOf>
std::vector<std::size_t> largest_first(std::size_t n, CostOf&& cost_of) {
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::vector<std::size_t> cost(n);
    for (std::size_t i = 0; i < n; ++i) cost[i] = cost_of(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return cost[a] > cost[b]; });
    return order;
}

}  // namespace vorlan::pool
