// Handing the workers' freed memory back to the system.
#pragma once

namespace vorlan::pool {

// Returns the free pages of every malloc arena to the system: the workers'
// arenas would keep them from the calling thread. Takes milliseconds on a
// fragmented heap, so only worth it after much was freed.
void hand_back_freed_memory() noexcept;

}  // namespace vorlan::pool
