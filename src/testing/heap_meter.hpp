// Counts what a test or fuzz executable really allocates (operator new and
// delete replaced, the core's malloc and mmap calls wrapped at link time) and
// holds each call to what its budget charged. A call is the life of its
// outermost GridBudget: every read, scan and per-moment decode opens one.
#pragma once

#include <cstdint>
#include <string>

namespace vorlan::testing {

// What one call held, in bytes over what was alive when its budget opened.
struct CallMemory {
    std::uint64_t input_bytes = 0;
    // The outermost budget's bound, in bytes.
    std::int64_t limit_bytes = 0;
    std::int64_t peak_live = 0;
    std::int64_t peak_charged = 0;
    // The most that was alive beyond what had been charged at that moment.
    std::int64_t peak_uncharged = 0;
};

// What a call may hold uncharged beside one copy of its input: per-worker
// scratch that no count in the input enlarges (a record's bzip2 output and
// the lists of the item a worker is on), the pool's task lists, message
// texts. 8 MiB: the largest real call measured keeps under 2 MiB uncharged.
inline constexpr std::int64_t UNCHARGED_ALLOWANCE_BYTES = std::int64_t{8} << 20;

inline bool within_allowance(const CallMemory& call) {
    return call.peak_uncharged <= UNCHARGED_ALLOWANCE_BYTES + static_cast<std::int64_t>(call.input_bytes);
}

std::string describe(const CallMemory& call);

// Called with each call once it ends, on the thread that ends it.
using CallCheck = void (*)(const CallMemory& call);

// Starts watching every budget of the process; `check` sees each call.
void start_heap_meter(CallCheck check) noexcept;

// The last call that ended, and how many have.
CallMemory last_call() noexcept;
std::uint64_t calls_ended() noexcept;

// Runs call(), which must end exactly one call, and returns what it held.
template <class Call>
CallMemory measure_call(Call&& call) {
    const std::uint64_t before = calls_ended();
    call();
    if (calls_ended() != before + 1) return CallMemory{.peak_uncharged = -1};
    return last_call();
}

}  // namespace vorlan::testing
