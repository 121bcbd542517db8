// Memory for grid cells. A new grid is written once right after allocation,
// and touching fresh memory one 4 KiB page at a time costs a page fault per
// page; giving it back costs as much again, most of all once the pool's
// workers have written it (a 67 MB SIGMET volume: 6-10 ms on 8 workers).
// Grids of a quarter megabyte or more therefore get their own mapping, and a
// released one is kept, up to KEPT_BYTES in all, for the next grids to be
// written into pages already there. Mappings of 2 MiB or more start on a
// huge-page boundary and, when the pool runs one worker, their whole 2 MiB
// pieces are advised as transparent huge pages (as NumPy does for large
// arrays); the tail beyond the last whole huge page stays in small pages.
#pragma once

#include <cstddef>

namespace vorlan::grid_buffer {

// Grids of at least this size are mapped on their own.
inline constexpr std::size_t MAPPED_BYTES = std::size_t{256} << 10;

// Mappings of at least this size start on a huge-page boundary.
inline constexpr std::size_t HUGE_PAGE_BYTES = std::size_t{2} << 20;

// Most bytes of released mappings kept for reuse: the grids of one large
// volume; the least recently released go back first.
inline constexpr std::size_t KEPT_BYTES = std::size_t{128} << 20;

// An uninitialised buffer of `bytes` (at least one byte is allocated), 16-byte
// aligned, on a cache line when mapped (unless that would take a page more);
// throws std::bad_alloc when memory runs out.
void* allocate(std::size_t bytes);

// Frees a buffer from allocate(); null is ignored. Callable from any thread.
void release(void* buffer) noexcept;

// Bytes of the mapping that a buffer from allocate() has to itself; 0 for
// one taken from malloc.
std::size_t mapped_bytes(const void* buffer) noexcept;

// Bytes of released mappings kept now.
std::size_t kept_bytes() noexcept;

}  // namespace vorlan::grid_buffer
