// The counting allocator and the budget observer behind heap_meter.hpp.
// Every live byte is counted once, where it is handed out: the replaced
// operator new calls malloc, which the executable's link wraps
// (heap_meter.cmake), as it wraps the grid allocator; a grid of its own
// mapping counts its mapping (a small one comes from malloc). Counted there,
// not at mmap, the slack mapped to align a grid and given back at once, and
// grids released into the allocator's reuse list, count as nothing.
#include "testing/heap_meter.hpp"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

#include "util/grid_budget.hpp"
#include "util/grid_buffer.hpp"

extern "C" {
// The link-time wrap binds each __real_ name to the allocator's own symbol, so the wrappers below
// reach it without calling themselves.
void* __real_malloc(std::size_t bytes);
void* __real_calloc(std::size_t count, std::size_t bytes);
void* __real_realloc(void* block, std::size_t bytes);
void* __real_aligned_alloc(std::size_t alignment, std::size_t bytes);
int __real_posix_memalign(void** block, std::size_t alignment, std::size_t bytes);
void __real_free(void* block);
// vorlan::grid_buffer::allocate and release, by their mangled names.
void* __real__ZN6vorlan11grid_buffer8allocateEm(std::size_t bytes);
void __real__ZN6vorlan11grid_buffer7releaseEPv(void* buffer) noexcept;
}

namespace vorlan::testing {
namespace {

// This is the sum of malloc_usable_size over live blocks. It is signed because frees and realloc
// shrinks subtract from it.
std::atomic<std::int64_t> heap_bytes{0};
// Bytes of grid buffers that have a mapping of their own; buffers served from malloc are counted
// in heap_bytes instead.
std::atomic<std::int64_t> grid_mapped_bytes{0};

// The open call: depth of nested budgets, and its figures. Budgets of one
// call may open on several threads; two calls at once count as one.
struct OpenCall {
    // Only opened and closed take the mutex, so the reset at the outermost open and the read-out
    // at the outermost close cannot interleave. The charged and sample paths use only the atomics.
    std::mutex mutex;  // over opening and ending
    // This is the count of open budgets, and sample does nothing while it is 0.
    std::atomic<int> depth{0};
    // Live bytes when the outermost budget opened; every peak below is measured over it.
    std::atomic<std::int64_t> base{0};
    // The running sum of what budgets charged, lowered again by give-backs.
    std::atomic<std::int64_t> charged{0};
    std::atomic<std::int64_t> peak_live{0};
    std::atomic<std::int64_t> peak_charged{0};
    std::atomic<std::int64_t> peak_uncharged{0};
    // These are plain fields because they are written and read only under the mutex.
    std::uint64_t input_bytes = 0;
    std::int64_t limit_bytes = 0;
};
OpenCall open_call;

// The pointer is atomic so start_heap_meter can set it while other threads end calls. Null means
// no check runs.
std::atomic<CallCheck> call_check{nullptr};
std::mutex ended_mutex;
// Guarded by ended_mutex and copied out whole by last_call.
CallMemory last_ended;
std::atomic<std::uint64_t> ended_count{0};

// Two relaxed loads, so the sum is a snapshot that may mix updates from other threads.
std::int64_t live_bytes() noexcept {
    return heap_bytes.load(std::memory_order_relaxed) + grid_mapped_bytes.load(std::memory_order_relaxed);
}

// On failure, compare_exchange_weak reloads seen, so the loop stops once the peak is at least
// value. For example, with a peak of 100 and a value of 150, it stores 150 unless another thread
// has already stored 200.
void raise_to(std::atomic<std::int64_t>& peak, std::int64_t value) noexcept {
    std::int64_t seen = peak.load(std::memory_order_relaxed);
    while (value > seen && !peak.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

// Peaks are taken only here: after a heap grant, a grid mapping, a realloc, a negative charge or a
// close. A free can only lower live bytes, so it does not sample. For example, with base 1000,
// live 5000 and charged 3000, peak_live rises to 4000 and peak_uncharged to 1000.
void sample() noexcept {
    if (open_call.depth.load(std::memory_order_acquire) == 0) return;
    const std::int64_t live = live_bytes() - open_call.base.load(std::memory_order_relaxed);
    raise_to(open_call.peak_live, live);
    raise_to(open_call.peak_uncharged, live - open_call.charged.load(std::memory_order_relaxed));
}

void count_heap(void* block, std::int64_t sign) noexcept {
    if (block == nullptr) return;
    // The usable size is counted, not the requested size, so free subtracts exactly what the grant
    // added. A null block counts nothing.
    heap_bytes.fetch_add(sign * static_cast<std::int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
    if (sign > 0) sample();
}

class CallObserver final : public BudgetObserver {
public:
    void opened(const GridBudget& budget) noexcept override {
        std::lock_guard lock(open_call.mutex);
        // Only the outermost open resets the figures; nested opens just deepen.
        if (open_call.depth.load(std::memory_order_relaxed) == 0) {
            open_call.base.store(live_bytes(), std::memory_order_relaxed);
            open_call.charged.store(0, std::memory_order_relaxed);
            open_call.peak_live.store(0, std::memory_order_relaxed);
            open_call.peak_charged.store(0, std::memory_order_relaxed);
            open_call.peak_uncharged.store(0, std::memory_order_relaxed);
            open_call.input_bytes = budget.input_bytes();
            // The bound counts a float per cell, so 1,000,000 cells give 4,000,000 bytes.
            open_call.limit_bytes = static_cast<std::int64_t>(budget.limit_cells() * sizeof(float));
        }
        // The release store follows the reset, so a thread whose acquire load in sample sees a
        // nonzero depth also sees the new base.
        open_call.depth.fetch_add(1, std::memory_order_release);
    }

    void charged(std::int64_t bytes) noexcept override {
        // A give-back (a step rewound) is counted once what it gave back is
        // freed; sampled now, the first attempt's lists would count as kept.
        const std::int64_t now = open_call.charged.fetch_add(bytes, std::memory_order_relaxed) + bytes;
        raise_to(open_call.peak_charged, now);
        if (bytes < 0) sample();
    }

    void closed(const GridBudget&) noexcept override {
        CallMemory ended;
        {
            std::lock_guard lock(open_call.mutex);
            // This sample runs before the depth drops, so the state at close still counts.
            sample();
            // fetch_sub returns the old depth, and only the close that takes it from 1 reports the
            // call.
            if (open_call.depth.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
            ended.input_bytes = open_call.input_bytes;
            ended.limit_bytes = open_call.limit_bytes;
            ended.peak_live = open_call.peak_live.load(std::memory_order_relaxed);
            ended.peak_charged = open_call.peak_charged.load(std::memory_order_relaxed);
            ended.peak_uncharged = open_call.peak_uncharged.load(std::memory_order_relaxed);
        }
        {
            // The check runs after both locks are released, so it can call last_call without
            // meeting a held mutex.
            std::lock_guard lock(ended_mutex);
            last_ended = ended;
        }
        // The count is raised after last_ended is written. On the ending thread, a changed count
        // therefore means last_call already returns this call.
        ended_count.fetch_add(1, std::memory_order_relaxed);
        if (CallCheck check = call_check.load()) check(ended);
    }
};
CallObserver observer;

}  // namespace

// Reads like "peak 4000 bytes alive, 3000 charged, 1000 beyond the charge (allowed 8388608 + the
// input's 512)".
std::string describe(const CallMemory& call) {
    return "peak " + std::to_string(call.peak_live) + " bytes alive, " + std::to_string(call.peak_charged) +
           " charged, " + std::to_string(call.peak_uncharged) + " beyond the charge (allowed " +
           std::to_string(UNCHARGED_ALLOWANCE_BYTES) + " + the input's " + std::to_string(call.input_bytes) + ")";
}

void start_heap_meter(CallCheck check) noexcept {
    // The check is stored before the observer is installed, so the first call to end already sees
    // it.
    call_check.store(check);
    observe_budgets(&observer);
}

CallMemory last_call() noexcept {
    std::lock_guard lock(ended_mutex);
    return last_ended;
}

std::uint64_t calls_ended() noexcept { return ended_count.load(std::memory_order_relaxed); }

}  // namespace vorlan::testing

using vorlan::testing::count_heap;

extern "C" {
void* __wrap_malloc(std::size_t bytes) {
    void* block = __real_malloc(bytes);
    count_heap(block, 1);
    return block;
}

void* __wrap_calloc(std::size_t count, std::size_t bytes) {
    void* block = __real_calloc(count, bytes);
    count_heap(block, 1);
    return block;
}

void* __wrap_realloc(void* block, std::size_t bytes) {
    // A null block makes this call act as malloc, starting from 0.
    const auto before = block == nullptr ? 0 : static_cast<std::int64_t>(malloc_usable_size(block));
    void* moved = __real_realloc(block, bytes);
    // A failed realloc keeps the old block, so the count stays as it was.
    if (moved == nullptr) return nullptr;
    // Only the change in usable size is counted. For example, a block of 64 usable bytes grown to
    // 200 adds 136.
    vorlan::testing::heap_bytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(moved)) - before,
                                          std::memory_order_relaxed);
    vorlan::testing::sample();
    return moved;
}

void* __wrap_aligned_alloc(std::size_t alignment, std::size_t bytes) {
    void* block = __real_aligned_alloc(alignment, bytes);
    count_heap(block, 1);
    return block;
}

int __wrap_posix_memalign(void** block, std::size_t alignment, std::size_t bytes) {
    const int status = __real_posix_memalign(block, alignment, bytes);
    // The block is counted only on success, since *block holds no allocation otherwise.
    if (status == 0) count_heap(*block, 1);
    return status;
}

void __wrap_free(void* block) {
    // The block is counted before it is handed back, while malloc_usable_size can still read it.
    count_heap(block, -1);
    __real_free(block);
}
}

// Only mangled names can wrap C++ functions at link time.
extern "C" void* __wrap__ZN6vorlan11grid_buffer8allocateEm(std::size_t bytes) {
    void* buffer = __real__ZN6vorlan11grid_buffer8allocateEm(bytes);
    // mapped_bytes is nonzero only for a buffer with its own mapping. A small buffer came from
    // malloc and was counted there.
    if (const std::size_t mapped = vorlan::grid_buffer::mapped_bytes(buffer); mapped != 0) {
        vorlan::testing::grid_mapped_bytes.fetch_add(static_cast<std::int64_t>(mapped), std::memory_order_relaxed);
        vorlan::testing::sample();
    }
    return buffer;
}

extern "C" void __wrap__ZN6vorlan11grid_buffer7releaseEPv(void* buffer) noexcept {
    if (buffer != nullptr) {
        // The subtraction comes before the real release, because mapped_bytes reads the buffer the
        // release gives back.
        vorlan::testing::grid_mapped_bytes.fetch_sub(static_cast<std::int64_t>(vorlan::grid_buffer::mapped_bytes(buffer)),
                                                     std::memory_order_relaxed);
    }
    __real__ZN6vorlan11grid_buffer7releaseEPv(buffer);
}

// Every form of operator new takes its block from malloc (so it is counted
// there), and every delete gives it back to free.
namespace {
void* new_block(std::size_t bytes) {
    // A zero-size request becomes one byte, so each new returns a distinct non-null block. Failure
    // throws, as throwing forms must.
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* new_aligned_block(std::size_t bytes, std::align_val_t alignment) {
    void* block = nullptr;
    // posix_memalign needs an alignment that is a multiple of sizeof(void*), so smaller requests
    // are raised. For example, 4 becomes 8 where pointers take 8 bytes.
    const auto align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    if (posix_memalign(&block, align, bytes == 0 ? 1 : bytes) != 0) throw std::bad_alloc();
    return block;
}
}  // namespace

void* operator new(std::size_t bytes) { return new_block(bytes); }
void* operator new[](std::size_t bytes) { return new_block(bytes); }
// The nothrow forms pass malloc's null straight back instead of throwing.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return std::malloc(bytes == 0 ? 1 : bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return std::malloc(bytes == 0 ? 1 : bytes); }
void* operator new(std::size_t bytes, std::align_val_t alignment) { return new_aligned_block(bytes, alignment); }
void* operator new[](std::size_t bytes, std::align_val_t alignment) { return new_aligned_block(bytes, alignment); }
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    // The bad_alloc from new_aligned_block is turned into the null a nothrow form returns.
    try {
        return new_aligned_block(bytes, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t bytes, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
    return operator new(bytes, alignment, tag);
}
// Each form ignores size and alignment, since blocks from both malloc and posix_memalign go back
// through free, where __wrap_free uncounts them.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
