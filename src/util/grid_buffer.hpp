// Memory for grid cells. A new grid is written once right after allocation,
// and touching it one 4 KiB page at a time costs a page fault per page. Large
// grids get their own mapping, whose whole 2 MiB pieces are advised as
// transparent huge pages (as NumPy does for large arrays) when the pool runs
// one worker; the tail beyond the last whole huge page stays in small pages,
// so the resident size is the bytes written.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace vorlan::grid_buffer {

// Grids of at least this size are mapped on their own, from a huge-page boundary.
inline constexpr std::size_t HUGE_PAGE_BYTES = std::size_t{2} << 20;

// An uninitialised buffer of `bytes` (at least one byte is allocated), 16-byte
// aligned; throws std::bad_alloc when memory runs out.
void* allocate(std::size_t bytes);

// Buffers of bytes[0], bytes[1], ... for grids built together (the moments
// of one sweep, say). Where allocate() would advise huge pages, they share
// one mapping whose whole 2 MiB pieces are advised as huge pages, so that
// grids each smaller than one still get them; elsewhere each is allocate()d
// alone. Each buffer is freed by release() on its own, the pages only it
// covers given back then and the mapping once all are. Throws
// std::bad_alloc when memory runs out, having allocated nothing.
std::vector<void*> allocate_together(std::span<const std::size_t> bytes);

// Frees a buffer from allocate() or allocate_together(); null is ignored.
void release(void* buffer) noexcept;

}  // namespace vorlan::grid_buffer
