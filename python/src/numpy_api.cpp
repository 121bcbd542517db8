// The one translation unit that owns NumPy's C interface table.
#define VORLAN_NUMPY_API_OWNER
#include "numpy_api.hpp"

#include <atomic>
#include <mutex>

#include "internal_fault.hpp"
#include "process_once.hpp"

namespace vorlan::py {

void require_numpy_api() {
    static std::atomic<bool> ready{false};
    static std::mutex mutex;
    if (ready.load(std::memory_order_acquire)) return;
    // Importing NumPy may release the interpreter lock, so others wait detached.
    lock_detached(mutex);
    std::lock_guard lock(mutex, std::adopt_lock);
    if (ready.load(std::memory_order_acquire)) return;
    if (_import_array() < 0) throw fault_from_pending_error("Failed to access NumPy array API capsule");
    ready.store(true, std::memory_order_release);
}

}  // namespace vorlan::py
