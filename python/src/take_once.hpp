// A slot whose value can leave exactly once. The owner's exclusive borrow
// makes taking a single step; a taken slot is never refilled.
#pragma once

#include <optional>
#include <utility>

namespace vorlan::py {

template <class T>
class TakeOnce {
public:
    explicit TakeOnce(T value) : value_(std::move(value)) {}

    bool taken() const noexcept { return !value_.has_value(); }
    // The value while present (for use without taking it).
    T* peek() noexcept { return value_ ? &*value_ : nullptr; }
    // The value, leaving the slot taken; nothing when it was already taken.
    std::optional<T> take() {
        std::optional<T> value = std::move(value_);
        value_.reset();
        return value;
    }

private:
    std::optional<T> value_;
};

}  // namespace vorlan::py
