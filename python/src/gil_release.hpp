// Detaches the calling thread from the interpreter for one scope, so other
// Python threads run while the library works on its own values.
#pragma once

#include <Python.h>

namespace vorlan::py {

// Releases the interpreter lock on construction and takes it back on
// destruction, also when an exception leaves the scope. Nothing inside the
// scope may touch a Python object.
class GilRelease {
public:
    GilRelease() noexcept : state_(PyEval_SaveThread()) {}
    ~GilRelease() { PyEval_RestoreThread(state_); }
    GilRelease(const GilRelease&) = delete;
    GilRelease& operator=(const GilRelease&) = delete;

private:
    PyThreadState* state_;
};

}  // namespace vorlan::py
