// Reusable byte buffers for one parallel step: each item borrows one, so a
// step allocates about as many as it has workers (fresh buffers per item cost
// page faults that do not scale over cores), and all of them are freed when
// the step's owner goes out of scope, so nothing is kept between calls.
#pragma once

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "charged_allocator.hpp"

namespace vorlan {

// Buffers of type Buffer (a byte vector), each new one a copy of an empty
// prototype: with a ChargedAllocator, every buffer grows charged to one budget.
template <class Buffer>
class BasicScratchBuffers {
public:
    // A buffer on loan; goes back to its owner when destroyed.
    class Lease {
    public:
        Lease(BasicScratchBuffers& owner, Buffer buffer) : owner_(owner), buffer_(std::move(buffer)) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { owner_.give_back(std::move(buffer_)); }
        Buffer& buffer() noexcept { return buffer_; }

    private:
        BasicScratchBuffers& owner_;
        Buffer buffer_;
    };

    explicit BasicScratchBuffers(Buffer empty = Buffer()) : empty_(std::move(empty)) {}
    BasicScratchBuffers(const BasicScratchBuffers&) = delete;
    BasicScratchBuffers& operator=(const BasicScratchBuffers&) = delete;

    // A free buffer (with whatever capacity it grew to), or a new empty one.
    Lease borrow() { return Lease(*this, take_free()); }

private:
    Buffer take_free() {
        std::lock_guard lock(mutex_);
        if (free_.empty()) return empty_;
        Buffer buffer = std::move(free_.back());
        free_.pop_back();
        return buffer;
    }

    void give_back(Buffer buffer) noexcept {
        std::lock_guard lock(mutex_);
        try {
            free_.push_back(std::move(buffer));
        } catch (...) {
            // Out of memory for the list itself: the buffer is simply freed.
        }
    }

    const Buffer empty_;
    std::mutex mutex_;
    std::vector<Buffer> free_;
};

using ScratchBuffers = BasicScratchBuffers<std::vector<std::byte>>;
// Each buffer's growth charged to the budget of `empty`'s allocator.
using ChargedScratchBuffers = BasicScratchBuffers<ChargedVector<std::byte>>;

}  // namespace vorlan
