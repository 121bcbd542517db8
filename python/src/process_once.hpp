// A process-wide object created once, on first use, by a thread attached to
// the interpreter: the module's type objects and exception types.
#pragma once

#include <Python.h>

#include <atomic>
#include <mutex>

namespace vorlan::py {

// Locks `mutex`; a thread that has to wait detaches from the interpreter
// meanwhile, so the holder can take the interpreter lock to finish its work.
// Needs the calling thread attached.
inline void lock_detached(std::mutex& mutex) {
    if (mutex.try_lock()) return;
    Py_BEGIN_ALLOW_THREADS
    mutex.lock();
    Py_END_ALLOW_THREADS
}

class ProcessOnce {
public:
    // The stored object (borrowed: it lives for the whole process), creating it
    // with `create()` -> new reference or null with a Python error set. A
    // failed creation stores nothing, so a later call tries again. Waits for
    // a concurrent creation detached (see lock_detached).
    template <class Create>
    PyObject* get(Create&& create) {
        PyObject* object = object_.load(std::memory_order_acquire);
        if (object != nullptr) return object;
        lock_detached(mutex_);
        std::lock_guard lock(mutex_, std::adopt_lock);
        object = object_.load(std::memory_order_acquire);
        if (object == nullptr) {
            object = create();
            if (object != nullptr) object_.store(object, std::memory_order_release);
        }
        return object;
    }

private:
    std::atomic<PyObject*> object_{nullptr};
    std::mutex mutex_;
};

}  // namespace vorlan::py
