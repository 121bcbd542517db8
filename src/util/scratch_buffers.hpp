// Reusable byte buffers for one parallel step: each item borrows one, so a
// step allocates about as many as it has workers (fresh buffers per item cost
// page faults that do not scale over cores), and all of them are freed when
// the step's owner goes out of scope, so nothing is kept between calls.
#pragma once

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace vorlan {

class ScratchBuffers {
public:
    // A buffer on loan; goes back to its owner when destroyed.
    class Lease {
    public:
        Lease(ScratchBuffers& owner, std::vector<std::byte> buffer) : owner_(owner), buffer_(std::move(buffer)) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { owner_.give_back(std::move(buffer_)); }
        std::vector<std::byte>& buffer() noexcept { return buffer_; }

    private:
        ScratchBuffers& owner_;
        std::vector<std::byte> buffer_;
    };

    ScratchBuffers() = default;
    ScratchBuffers(const ScratchBuffers&) = delete;
    ScratchBuffers& operator=(const ScratchBuffers&) = delete;

    // A free buffer (with whatever capacity it grew to), or a new empty one.
    Lease borrow() { return Lease(*this, take_free()); }

private:
    std::vector<std::byte> take_free() {
        std::lock_guard lock(mutex_);
        if (free_.empty()) return {};
        std::vector<std::byte> buffer = std::move(free_.back());
        free_.pop_back();
        return buffer;
    }

    void give_back(std::vector<std::byte> buffer) noexcept {
        std::lock_guard lock(mutex_);
        try {
            free_.push_back(std::move(buffer));
        } catch (...) {
            // Out of memory for the list itself: the buffer is simply freed.
        }
    }

    std::mutex mutex_;
    std::vector<std::vector<std::byte>> free_;
};

}  // namespace vorlan
