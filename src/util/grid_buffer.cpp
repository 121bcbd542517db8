// Every buffer is preceded by a header saying how it was obtained, so that
// release() needs nothing but the pointer (NumPy hands back only that).
#include "grid_buffer.hpp"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include "pool.hpp"

namespace vorlan::grid_buffer {
namespace {

constexpr std::size_t SMALL_PAGE_BYTES = 4096;
constexpr std::size_t CACHE_LINE_BYTES = 64;

std::size_t round_up(std::size_t value, std::size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// A mapping of `bytes` from `base`, which the header opens; for a buffer
// from malloc, what malloc returned and 0 bytes.
struct Mapping {
    void* base;
    std::size_t bytes;
};

struct alignas(16) Header {
    Mapping mapping;
};

// Released mappings in release order, and the lock over them. Any thread may
// release a grid (Python's, a worker unwinding) while workers allocate. A
// fixed array, since every kept mapping holds at least MAPPED_BYTES: keeping
// and the child's reset after a fork never allocate.
struct Kept {
    std::mutex mutex;
    std::array<Mapping, KEPT_BYTES / MAPPED_BYTES> mappings{};
    std::size_t count = 0;
    std::size_t bytes = 0;

    void remove(std::size_t first, std::size_t n) noexcept {
        std::copy(mappings.begin() + first + n, mappings.begin() + count, mappings.begin() + first);
        count -= n;
    }
};

// Trivially destroyed, so grids may still be released during shutdown.
constinit Kept kept_mappings;

// Another thread may have held the lock, or been changing the list, at the
// fork: the child starts with none kept and leaves the parent's mappings as
// they are.
void reset_in_child() noexcept {
    new (&kept_mappings.mutex) std::mutex;
    kept_mappings.count = 0;
    kept_mappings.bytes = 0;
}

// Registered as the library loads, before any thread of its own can be
// inside: registering on first use left a child forked mid-registration
// waiting for ever on the registering thread.
[[maybe_unused]] const int reset_registered = ::pthread_atfork(nullptr, nullptr, reset_in_child);

// The most recently released mapping of the smallest size that holds `used`
// bytes and wastes at most a quarter of them; taken out of the kept ones.
bool take_kept(std::size_t used, Mapping& taken) {
    Kept& k = kept_mappings;
    std::lock_guard lock(k.mutex);
    std::size_t best = k.count;
    for (std::size_t i = k.count; i-- > 0;) {
        const std::size_t usable = k.mappings[i].bytes;
        if (usable < used || usable - used > used / 4) continue;
        if (best == k.count || usable < k.mappings[best].bytes) best = i;
    }
    if (best == k.count) return false;
    taken = k.mappings[best];
    k.remove(best, 1);
    k.bytes -= taken.bytes;
    return true;
}

void unmap_all_kept() {
    Kept& k = kept_mappings;
    std::lock_guard lock(k.mutex);
    for (std::size_t i = 0; i < k.count; ++i) ::munmap(k.mappings[i].base, k.mappings[i].bytes);
    k.count = 0;
    k.bytes = 0;
}

void keep(const Mapping& mapping) noexcept {
    Kept& k = kept_mappings;
    std::lock_guard lock(k.mutex);
    if (mapping.bytes > KEPT_BYTES) {
        ::munmap(mapping.base, mapping.bytes);
        return;
    }
    std::size_t oldest = 0;
    for (; k.bytes + mapping.bytes > KEPT_BYTES; ++oldest) {
        ::munmap(k.mappings[oldest].base, k.mappings[oldest].bytes);
        k.bytes -= k.mappings[oldest].bytes;
    }
    k.remove(0, oldest);
    // Room is left: every kept mapping holds at least MAPPED_BYTES.
    k.mappings[k.count++] = mapping;
    k.bytes += mapping.bytes;
}

// Only a single worker gains from huge pages: where every worker faults in
// huge pages at once (each a 2 MiB zeroing inside the fault), reads measured
// 6-30% slower on our 8-core VM, while one thread's grids cost 20-40% less.
bool huge_pages_pay() { return pool::thread_count() == 1; }

// A new mapping of `used` bytes rounded up to whole pages, from a huge-page
// boundary when it is that large: the slack mapped to find that boundary is
// given back, so that the mapping fits the next grid of the same size.
Mapping map_new(std::size_t used) {
    const bool huge = used >= HUGE_PAGE_BYTES;
    const std::size_t bytes = round_up(used, SMALL_PAGE_BYTES);
    const std::size_t mapped = bytes + (huge ? HUGE_PAGE_BYTES : 0);
    void* base = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
        // Memory kept for reuse is the first to go when memory runs short.
        unmap_all_kept();
        base = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) throw std::bad_alloc();
    }
    const auto address = reinterpret_cast<std::uintptr_t>(base);
    if (!huge) return {base, bytes};
    const std::uintptr_t start = round_up(address, HUGE_PAGE_BYTES);
    const std::uintptr_t end = start + bytes;
    if (start > address) ::munmap(base, start - address);
    if (address + mapped > end) ::munmap(reinterpret_cast<void*>(end), address + mapped - end);
    // Refused where the kernel lacks huge pages; small pages serve as well.
    if (huge_pages_pay())
        ::madvise(reinterpret_cast<void*>(start), used / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES, MADV_HUGEPAGE);
    return {reinterpret_cast<void*>(start), bytes};
}

// The cells of `bytes` in `mapping`, the header right before them. They
// start a cache line into a mapping whose pages have room for that: the
// kernel copied a read() into memory 16 bytes past a line six times slower
// on our AMD EPYC machine (1.5 ms for a 3.7 MB file, against 0.24 ms). In a
// buffer from malloc they follow the header.
void* place(const Mapping& mapping, std::size_t bytes) {
    const std::size_t offset = mapping.bytes >= CACHE_LINE_BYTES + bytes ? CACHE_LINE_BYTES : sizeof(Header);
    auto* header = reinterpret_cast<Header*>(static_cast<std::byte*>(mapping.base) + offset) - 1;
    header->mapping = mapping;
    return header + 1;
}

void* allocate_small(std::size_t bytes) {
    void* base = std::malloc(sizeof(Header) + bytes);
    if (base == nullptr) throw std::bad_alloc();
    return place({base, 0}, bytes);
}

void* allocate_mapped(std::size_t bytes) {
    if (bytes > SIZE_MAX / 2) throw std::bad_alloc();
    // The header lies in the first page of the cells, so no page is touched
    // for the header alone.
    const std::size_t used = sizeof(Header) + bytes;
    Mapping mapping;
    if (!take_kept(used, mapping)) mapping = map_new(used);
    return place(mapping, bytes);
}

}  // namespace

void* allocate(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
    return bytes >= MAPPED_BYTES ? allocate_mapped(bytes) : allocate_small(bytes);
}

void release(void* buffer) noexcept {
    if (buffer == nullptr) return;
    const Mapping mapping = (static_cast<Header*>(buffer) - 1)->mapping;
    if (mapping.bytes == 0)
        std::free(mapping.base);
    else
        keep(mapping);
}

std::size_t mapped_bytes(const void* buffer) noexcept { return (static_cast<const Header*>(buffer) - 1)->mapping.bytes; }

std::size_t kept_bytes() noexcept {
    Kept& k = kept_mappings;
    std::lock_guard lock(k.mutex);
    return k.bytes;
}

}  // namespace vorlan::grid_buffer
