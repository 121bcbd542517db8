// PyBufferHolder: the Python object that owns a buffer handed to NumPy
// without a copy. It is the `base` of every array the module returns over its
// own memory and frees the buffer when the last such array goes away.
#pragma once

#include <Python.h>

namespace vorlan::py {

using FreeBuffer = void (*)(void*) noexcept;

// A new holder that owns nothing yet. Throws InternalFault "Failed to create
// slice container: ..." when the interpreter cannot make it. Needs the
// interpreter lock.
PyObject* new_buffer_holder();

// Gives `holder` (made by new_buffer_holder, owning nothing) the buffer `data`,
// which it frees with `free` when destroyed. Never fails.
void adopt_buffer(PyObject* holder, void* data, FreeBuffer free) noexcept;

}  // namespace vorlan::py
