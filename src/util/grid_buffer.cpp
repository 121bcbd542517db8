// Every buffer is preceded by a header saying how it was obtained, so that
// release() needs nothing but the pointer (NumPy hands back only that).
#include "grid_buffer.hpp"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "pool.hpp"

namespace vorlan::grid_buffer {
namespace {

struct alignas(16) Header {
    void* base;                // what malloc or mmap returned
    std::size_t mapped_bytes;  // length of the mapping; 0 for malloc
    // For a buffer sharing its mapping: the buffers not yet released, and
    // this buffer's length; null otherwise.
    std::atomic<std::size_t>* sharing;
    std::size_t bytes;
};

constexpr std::size_t SMALL_PAGE_BYTES = 4096;

std::uintptr_t align_up(std::uintptr_t value, std::size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

void* place(void* base, std::uintptr_t data, std::size_t mapped_bytes,
            std::atomic<std::size_t>* sharing = nullptr, std::size_t bytes = 0) {
    auto* header = reinterpret_cast<Header*>(data) - 1;
    header->base = base;
    header->mapped_bytes = mapped_bytes;
    header->sharing = sharing;
    header->bytes = bytes;
    return reinterpret_cast<void*>(data);
}

// Only a single worker gains from huge pages: where every worker faults in
// huge pages at once (each a 2 MiB zeroing inside the fault), reads measured
// 6-30% slower on our 8-core VM, while one thread's grids cost 20-40% less.
bool huge_pages_pay() { return pool::thread_count() == 1; }

// A mapping of at least `used` bytes from a huge-page boundary, advised as
// huge pages where they pay; returns the mapping, its length and the boundary.
struct Mapping {
    void* base;
    std::size_t mapped_bytes;
    std::uintptr_t start;
};

Mapping map_from_huge_page(std::size_t used) {
    const std::size_t mapped_bytes = used + HUGE_PAGE_BYTES;
    void* base = ::mmap(nullptr, mapped_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::bad_alloc();
    const std::uintptr_t start = align_up(reinterpret_cast<std::uintptr_t>(base), HUGE_PAGE_BYTES);
    // Refused where the kernel lacks huge pages; small pages serve as well.
    if (huge_pages_pay())
        ::madvise(reinterpret_cast<void*>(start), used / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES, MADV_HUGEPAGE);
    return {base, mapped_bytes, start};
}

void* allocate_small(std::size_t bytes) {
    void* base = std::malloc(sizeof(Header) + bytes);
    if (base == nullptr) throw std::bad_alloc();
    return place(base, reinterpret_cast<std::uintptr_t>(base) + sizeof(Header), 0);
}

void* allocate_mapped(std::size_t bytes) {
    // The header opens the first huge page and the cells follow it, so no
    // page is touched for the header alone.
    if (bytes > SIZE_MAX - 2 * HUGE_PAGE_BYTES) throw std::bad_alloc();
    const Mapping mapping = map_from_huge_page(sizeof(Header) + bytes);
    return place(mapping.base, mapping.start + sizeof(Header), mapping.mapped_bytes);
}

// The count of buffers left opens the mapping; each buffer follows its
// header, 64-byte aligned.
constexpr std::size_t SHARED_ALIGNMENT = 64;

std::vector<void*> allocate_shared(std::span<const std::size_t> bytes) {
    std::size_t used = SHARED_ALIGNMENT;
    for (std::size_t size : bytes) {
        if (size > SIZE_MAX / 2 - used - 2 * HUGE_PAGE_BYTES) throw std::bad_alloc();
        used += sizeof(Header) + align_up(size, SHARED_ALIGNMENT);
    }
    std::vector<void*> buffers;
    buffers.reserve(bytes.size());
    const Mapping mapping = map_from_huge_page(used);
    auto* sharing = new (reinterpret_cast<void*>(mapping.start)) std::atomic<std::size_t>(bytes.size());
    std::uintptr_t data = mapping.start + SHARED_ALIGNMENT;
    for (std::size_t size : bytes) {
        data += sizeof(Header);
        buffers.push_back(place(mapping.base, data, mapping.mapped_bytes, sharing, size));
        data += align_up(size, SHARED_ALIGNMENT);
    }
    return buffers;
}

void release_shared(const Header& header, void* buffer) noexcept {
    if (header.sharing->fetch_sub(1, std::memory_order_acq_rel) == 1) {
        ::munmap(header.base, header.mapped_bytes);
        return;
    }
    // The pages that lie wholly inside this buffer go back now; the others
    // hold headers or cells of its neighbours too.
    const auto start = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t first = align_up(start, SMALL_PAGE_BYTES);
    const std::uintptr_t last = (start + header.bytes) / SMALL_PAGE_BYTES * SMALL_PAGE_BYTES;
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace

void* allocate(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
    return bytes >= HUGE_PAGE_BYTES ? allocate_mapped(bytes) : allocate_small(bytes);
}

std::vector<void*> allocate_together(std::span<const std::size_t> bytes) {
    std::size_t total = 0;
    for (std::size_t size : bytes) total += size;
    if (bytes.size() > 1 && total >= HUGE_PAGE_BYTES && huge_pages_pay()) return allocate_shared(bytes);
    std::vector<void*> buffers;
    buffers.reserve(bytes.size());
    try {
        for (std::size_t size : bytes) buffers.push_back(allocate(size));
    } catch (...) {
        for (void* buffer : buffers) release(buffer);
        throw;
    }
    return buffers;
}

void release(void* buffer) noexcept {
    if (buffer == nullptr) return;
    const Header& header = *(static_cast<Header*>(buffer) - 1);
    if (header.sharing != nullptr)
        release_shared(header, buffer);
    else if (header.mapped_bytes == 0)
        std::free(header.base);
    else
        ::munmap(header.base, header.mapped_bytes);
}

}  // namespace vorlan::grid_buffer
