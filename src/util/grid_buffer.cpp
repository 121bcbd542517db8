// Every buffer is preceded by a header saying how it was obtained, so that
// release() needs nothing but the pointer (NumPy hands back only that).
#include "grid_buffer.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "pool.hpp"

namespace vorlan::grid_buffer {
namespace {

struct alignas(16) Header {
    void* base;                // what malloc or mmap returned
    std::size_t mapped_bytes;  // length of the mapping; 0 for malloc
};

std::uintptr_t align_up(std::uintptr_t value, std::size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

void* place(void* base, std::uintptr_t data, std::size_t mapped_bytes) {
    auto* header = reinterpret_cast<Header*>(data) - 1;
    header->base = base;
    header->mapped_bytes = mapped_bytes;
    return reinterpret_cast<void*>(data);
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
    const std::size_t used = sizeof(Header) + bytes;
    const std::size_t mapped_bytes = used + HUGE_PAGE_BYTES;
    void* base = ::mmap(nullptr, mapped_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::bad_alloc();
    const std::uintptr_t start = align_up(reinterpret_cast<std::uintptr_t>(base), HUGE_PAGE_BYTES);
    // Refused where the kernel lacks huge pages; small pages serve as well.
    // Only a single worker gains from them: where every worker faults in huge
    // pages at once (each a 2 MiB zeroing inside the fault), reads measured
    // 6-30% slower on our 8-core VM, while one thread's grids cost 20-40% less.
    if (pool::thread_count() == 1)
        ::madvise(reinterpret_cast<void*>(start), used / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES, MADV_HUGEPAGE);
    return place(base, start + sizeof(Header), mapped_bytes);
}

}  // namespace

void* allocate(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
    return bytes >= HUGE_PAGE_BYTES ? allocate_mapped(bytes) : allocate_small(bytes);
}

void release(void* buffer) noexcept {
    if (buffer == nullptr) return;
    const Header& header = *(static_cast<Header*>(buffer) - 1);
    if (header.mapped_bytes == 0)
        std::free(header.base);
    else
        ::munmap(header.base, header.mapped_bytes);
}

}  // namespace vorlan::grid_buffer
