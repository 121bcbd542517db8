// The pool's parallel loop: every index's item run, failing as on one worker.
#pragma once

#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "../../errors.hpp"
#include "run_indexed.hpp"
#include "spread.hpp"

namespace vorlan::pool {

// Runs body(i) -> Result<void, E> for each i in [0, n), started in index
// order. After a failure no new item starts; the failure returned is that of
// the lowest index among the items run, which is the one a run on one thread
// meets first (every item below a failed one has run), so that the same
// input fails the same way on any number of workers. An exception thrown by
// body counts as that item's failure: it is carried to the caller's thread
// and rethrown there once every worker has stopped.
template <class E, class Body>
Result<void, E> for_each_index(std::size_t n, Body&& body, Spread spread = Spread::Workers) {
    struct Context {
        Body& body;
        std::mutex mutex;
        std::size_t failed_at;  // n while no item has failed
        std::optional<E> error;
        std::exception_ptr exception;

        // Keeps the failure of the lowest index; called with either one set.
        void fail(std::size_t i, std::optional<E> item_error, std::exception_ptr item_exception) {
            std::lock_guard lock(mutex);
            if (i > failed_at) return;
            failed_at = i;
            error = std::move(item_error);
            exception = std::move(item_exception);
        }
    } context{body, {}, n, {}, {}};
    detail::run_indexed(
        n, &context,
        [](void* raw, std::size_t i) -> bool {
            auto& ctx = *static_cast<Context*>(raw);
            try {
                auto status = ctx.body(i);
                if (status) return true;
                ctx.fail(i, std::move(status).error(), nullptr);
            } catch (...) {
                ctx.fail(i, std::nullopt, std::current_exception());
            }
            return false;
        },
        spread);
    if (context.exception) std::rethrow_exception(context.exception);
    if (context.error) return std::move(*context.error);
    return Ok{};
}

}  // namespace vorlan::pool
