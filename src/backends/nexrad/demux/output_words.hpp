// Raw output words of a per-moment decode: one owned row-major buffer of
// 8-bit or 16-bit words (host byte order) that can be handed to NumPy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>

#include "../../../errors.hpp"
#include "../../../util/grid.hpp"
#include "../../../util/grid_budget.hpp"
#include "request.hpp"

namespace vorlan::nexrad::demux {

class OutputWords {
public:
    using Bytes = Grid<std::uint8_t>;
    using Halfwords = Grid<std::uint16_t>;

    explicit OutputWords(Bytes words) : words_(std::move(words)) {}
    explicit OutputWords(Halfwords words) : words_(std::move(words)) {}

    std::uint8_t width() const noexcept { return std::holds_alternative<Bytes>(words_) ? 8 : 16; }
    std::size_t rows() const noexcept;
    std::size_t gates() const noexcept;

    // f(grid) with the buffer as the Grid of its width: the one place the
    // width is dispatched on.
    template <class F>
    decltype(auto) visit(F&& f) {
        return std::visit(std::forward<F>(f), words_);
    }

    // Copies every row of `rows` (words of this width and gate count) into
    // rows `first_row` on.
    void copy_rows_from(std::size_t first_row, const OutputWords& rows);

    // The buffer as words of type T; T must match width().
    template <class T>
    Grid<T>& as() { return std::get<Grid<T>>(words_); }
    template <class T>
    const Grid<T>& as() const { return std::get<Grid<T>>(words_); }

    // Hands the malloc'd buffer (never null, even for zero words) to the
    // caller, who frees it with `free_buffer`.
    void* release();
    static void free_buffer(void* data) noexcept { Bytes::free_buffer(data); }

private:
    std::variant<Bytes, Halfwords> words_;
};

// The caller's output: request.rows x request.gates words of the request's
// width and fill value, counted to `budget` as the caller's own before they
// are allocated; fails as alloc_output.
Result<OutputWords> alloc_requested_output(const MomentRequest& request, GridBudget& budget);

// rows x gates words of `width` bits, each equal to `fill_value` (its low byte
// at width 8). MomentEncoding error when the memory cannot be had; never
// aborts.
Result<OutputWords> alloc_output(std::uint8_t width, std::uint64_t rows, std::uint64_t gates,
                                 std::uint16_t fill_value);

}  // namespace vorlan::nexrad::demux
