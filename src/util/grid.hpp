// A small owning rows x columns grid, row-major, whose buffer can be released
// to a new owner (NumPy) without a copy.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "grid_buffer.hpp"

namespace vorlan {

// Most cells a grid sized from a file's header may have (1 GiB of float32).
// Real sweeps stay far below it (a 1440 x 4000 sweep has 5.8 million); a
// header asking for more is broken or hostile and would only exhaust memory.
inline constexpr std::size_t MAX_HEADER_SIZED_CELLS = std::size_t{1} << 28;

template <class T>
class Grid {
    static_assert(std::is_trivially_copyable_v<T>, "Grid holds plain numbers only");

public:
    // Frees a buffer released by `release()`.
    static void free_buffer(void* data) noexcept { grid_buffer::release(data); }

    Grid() = default;

    // Zero-filled grid; throws std::bad_alloc when memory runs out.
    Grid(std::size_t rows, std::size_t columns) : rows_(rows), columns_(columns) {
        allocate();
        if (size() != 0) std::memset(data_.get(), 0, size() * sizeof(T));
    }
    // Cells left unset, for a caller that writes every one of them before
    // reading any; throws std::bad_alloc when memory runs out.
    static Grid uninitialized(std::size_t rows, std::size_t columns) {
        Grid grid;
        grid.rows_ = rows;
        grid.columns_ = columns;
        grid.allocate();
        return grid;
    }
    // Every cell set to `fill`.
    Grid(std::size_t rows, std::size_t columns, T fill) : rows_(rows), columns_(columns) {
        allocate();
        std::fill_n(data_.get(), size(), fill);
    }

    Grid(const Grid& other) : rows_(other.rows_), columns_(other.columns_) {
        allocate();
        if (size() != 0) std::memcpy(data_.get(), other.data_.get(), size() * sizeof(T));
    }
    Grid& operator=(const Grid& other) {
        if (this != &other) *this = Grid(other);
        return *this;
    }
    Grid(Grid&& other) noexcept
        : data_(std::move(other.data_)), rows_(std::exchange(other.rows_, 0)),
          columns_(std::exchange(other.columns_, 0)) {}
    Grid& operator=(Grid&& other) noexcept {
        data_ = std::move(other.data_);
        rows_ = std::exchange(other.rows_, 0);
        columns_ = std::exchange(other.columns_, 0);
        return *this;
    }

    std::size_t rows() const noexcept { return rows_; }
    std::size_t columns() const noexcept { return columns_; }
    std::size_t size() const noexcept { return rows_ * columns_; }

    T* data() noexcept { return data_.get(); }
    const T* data() const noexcept { return data_.get(); }
    T* row(std::size_t r) noexcept { return data_.get() + r * columns_; }
    const T* row(std::size_t r) const noexcept { return data_.get() + r * columns_; }
    T& at_unchecked(std::size_t r, std::size_t c) noexcept { return data_.get()[r * columns_ + c]; }
    const T& at_unchecked(std::size_t r, std::size_t c) const noexcept { return data_.get()[r * columns_ + c]; }

    // Hands the buffer (never null, even for an empty grid) to the caller,
    // who frees it with `free_buffer`; the grid is left empty. Throws
    // std::bad_alloc only for a default-constructed grid that has no buffer.
    T* release() {
        if (!data_) allocate();
        rows_ = columns_ = 0;
        return data_.release();
    }

private:
    struct Free {
        void operator()(T* p) const noexcept { free_buffer(p); }
    };

    void allocate() {
        if (columns_ != 0 && rows_ > static_cast<std::size_t>(-1) / sizeof(T) / columns_) throw std::bad_alloc();
        // An empty grid still owns a distinct buffer.
        data_.reset(static_cast<T*>(grid_buffer::allocate(size() * sizeof(T))));
    }

    std::unique_ptr<T, Free> data_;
    std::size_t rows_ = 0;
    std::size_t columns_ = 0;
};

}  // namespace vorlan
