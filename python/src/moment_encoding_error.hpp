// The module's one exception type of its own, shared by the whole process.
#pragma once

#include <Python.h>

namespace vorlan::py {

// The MomentEncodingError type (borrowed; it lives for the whole process),
// created on the first request. A failed creation throws InternalFault.
// Needs the interpreter lock.
PyObject* moment_encoding_error_type();

}  // namespace vorlan::py
