// The process-wide worker pool and the order-keeping, first-error parallel
// map built on it. Workers never touch Python objects.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "../errors.hpp"

namespace vorlan::pool {

// Workers the pool runs with: VORLAN_NUM_THREADS, else the older
// VORLAN_THREADS, else the CPUs this process may use (affinity mask and
// cgroup CPU quota); read once per process. With 1, work runs on the caller.
std::size_t thread_count();

namespace detail {
// Calls item(context, i) for every i in [0, n) on the pool until one call
// returns false; blocks until every started call has returned. Items after a
// false are not started. `item` must not throw. Creates the pool on first use
// and again after a fork.
void run_indexed(std::size_t n, void* context, bool (*item)(void*, std::size_t));
}  // namespace detail

// Runs body(i) -> Result<void, E> for each i in [0, n). After the first
// failure no new item starts; the error stored first is returned. An
// exception thrown by body is carried to the caller's thread and rethrown
// there once every worker has stopped.
template <class E, class Body>
Result<void, E> for_each_index(std::size_t n, Body&& body) {
    struct Context {
        Body& body;
        std::mutex mutex;
        std::optional<E> error;
        std::exception_ptr exception;
    } context{body, {}, {}, {}};
    detail::run_indexed(n, &context, [](void* raw, std::size_t i) -> bool {
        auto& ctx = *static_cast<Context*>(raw);
        try {
            auto status = ctx.body(i);
            if (status) return true;
            std::lock_guard lock(ctx.mutex);
            if (!ctx.error && !ctx.exception) ctx.error.emplace(std::move(status).error());
        } catch (...) {
            std::lock_guard lock(ctx.mutex);
            if (!ctx.error && !ctx.exception) ctx.exception = std::current_exception();
        }
        return false;
    });
    if (context.exception) std::rethrow_exception(context.exception);
    if (context.error) return std::move(*context.error);
    return Ok{};
}

// Like for_each_index with body(i) -> Result<T, E>; the values come back in
// index order.
template <class T, class E, class Body>
Result<std::vector<T>, E> map_index(std::size_t n, Body&& body) {
    std::vector<std::optional<T>> slots(n);
    auto status = for_each_index<E>(n, [&](std::size_t i) -> Result<void, E> {
        auto result = body(i);
        if (!result) return std::move(result).error();
        slots[i].emplace(std::move(result).value());
        return Ok{};
    });
    if (!status) return std::move(status).error();
    std::vector<T> values;
    values.reserve(n);
    for (auto& slot : slots) values.push_back(std::move(*slot));
    return values;
}

}  // namespace vorlan::pool
