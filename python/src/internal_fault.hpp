// The internal-fault exception: how a broken invariant of the library reaches
// Python instead of ending the process. A BaseException subclass, so ordinary
// `except Exception` handlers do not swallow it.
#pragma once

#include <Python.h>

#include <string>

#include "errors.hpp"

namespace vorlan::py {

// Sets the internal-fault exception with `message`; answers null. Needs the
// interpreter lock.
PyObject* raise_internal_fault(const std::string& message);

// An InternalFault whose message is `context`, ": " and the text of the
// pending Python error (which is cleared). Needs the interpreter lock.
InternalFault fault_from_pending_error(const std::string& context);

}  // namespace vorlan::py
