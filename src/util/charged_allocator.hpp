// Lists whose size the input decides, charged to the call's budget where
// their memory is taken: every block a list grows into is charged before it
// is allocated (while the old one is still alive), so no size has to be
// predicted beside the code that grows it. Nothing is given back on free:
// the total a step charges is then the same in any order its items run in,
// and so is whether the budget refuses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "../errors.hpp"
#include "grid_budget.hpp"

namespace vorlan {

// A budget's refusal met inside a container's growth, where no Result can be
// returned. Thrown through the container and turned back into the error at
// the call's boundary (refusals_as_errors); it never leaves the core.
class BudgetRefusal : public std::exception {
public:
    explicit BudgetRefusal(RadarError error) : error_(std::move(error)) {}
    const RadarError& error() const noexcept { return error_; }
    const char* what() const noexcept override { return error_.text.c_str(); }

private:
    RadarError error_;
};

// Charges `budget` with each block before allocating it, naming the list in
// a refusal ("`what` (N bytes) would take this read past ...").
template <class T>
class ChargedAllocator {
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    ChargedAllocator(GridBudget& budget, const char* what) noexcept : budget_(&budget), what_(what) {}
    template <class U>
    ChargedAllocator(const ChargedAllocator<U>& other) noexcept : budget_(other.budget()), what_(other.what()) {}

    T* allocate(std::size_t count) {
        const std::size_t most = std::allocator_traits<std::allocator<T>>::max_size(std::allocator<T>{});
        const std::uint64_t bytes = count > most ? UINT64_MAX : std::uint64_t{count} * sizeof(T);
        if (auto charged = budget_->charge_bytes(bytes, what_); !charged) throw BudgetRefusal(std::move(charged).error());
        return std::allocator<T>{}.allocate(count);
    }
    void deallocate(T* block, std::size_t count) noexcept { std::allocator<T>{}.deallocate(block, count); }

    GridBudget* budget() const noexcept { return budget_; }
    const char* what() const noexcept { return what_; }

    template <class U>
    bool operator==(const ChargedAllocator<U>& other) const noexcept {
        return budget_ == other.budget();
    }

private:
    GridBudget* budget_;
    const char* what_;
};

template <class T>
using ChargedVector = std::vector<T, ChargedAllocator<T>>;

// An empty list charged to `budget` under the name `what`.
template <class T>
ChargedVector<T> charged_vector(GridBudget& budget, const char* what) {
    return ChargedVector<T>(ChargedAllocator<T>(budget, what));
}

// Runs call() -> Result<...>, returning a refusal met in a charged list's
// growth as its error. Every call that owns a budget runs inside one.
template <class Call>
std::invoke_result_t<Call&> refusals_as_errors(Call&& call) {
    try {
        return call();
    } catch (const BudgetRefusal& refusal) {
        return refusal.error();
    }
}

}  // namespace vorlan
