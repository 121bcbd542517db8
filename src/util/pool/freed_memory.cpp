// The one caller of malloc_trim.
#include "freed_memory.hpp"

#include <malloc.h>

namespace vorlan::pool {

void hand_back_freed_memory() noexcept { malloc_trim(0); }

}  // namespace vorlan::pool
