// The per-object borrow flag that guards every access to a module object:
// getters share it, take-once methods hold it exclusively, and a conflict
// raises at once instead of waiting (the module runs without the GIL).
#pragma once

#include <Python.h>

#include <atomic>
#include <cstdint>

namespace vorlan::py {

class BorrowFlag {
public:
    // 0 free, n > 0 shared borrows held, -1 one exclusive borrow held.
    std::atomic<std::intptr_t> state{0};
};

// A shared borrow held for the guard's lifetime.
class SharedBorrow {
public:
    explicit SharedBorrow(BorrowFlag& flag) noexcept : flag_(&flag) {
        std::intptr_t seen = flag.state.load();
        while (seen != -1) {
            if (flag.state.compare_exchange_weak(seen, seen + 1)) return;
        }
        flag_ = nullptr;
    }
    SharedBorrow(const SharedBorrow&) = delete;
    SharedBorrow& operator=(const SharedBorrow&) = delete;
    ~SharedBorrow() {
        if (flag_ != nullptr) flag_->state.fetch_sub(1);
    }
    // False when the object is exclusively borrowed.
    explicit operator bool() const noexcept { return flag_ != nullptr; }
    // RuntimeError "Already mutably borrowed"; answers null.
    static PyObject* raise_conflict() {
        PyErr_SetString(PyExc_RuntimeError, "Already mutably borrowed");
        return nullptr;
    }

private:
    BorrowFlag* flag_;
};

// An exclusive borrow held for the guard's lifetime.
class ExclusiveBorrow {
public:
    explicit ExclusiveBorrow(BorrowFlag& flag) noexcept : flag_(&flag) {
        std::intptr_t expected = 0;
        if (!flag.state.compare_exchange_strong(expected, -1)) flag_ = nullptr;
    }
    ExclusiveBorrow(const ExclusiveBorrow&) = delete;
    ExclusiveBorrow& operator=(const ExclusiveBorrow&) = delete;
    ~ExclusiveBorrow() {
        if (flag_ != nullptr) flag_->state.store(0, std::memory_order_release);
    }
    // False when any borrow is held.
    explicit operator bool() const noexcept { return flag_ != nullptr; }
    // RuntimeError "Already borrowed"; answers null.
    static PyObject* raise_conflict() {
        PyErr_SetString(PyExc_RuntimeError, "Already borrowed");
        return nullptr;
    }

private:
    BorrowFlag* flag_;
};

}  // namespace vorlan::py
