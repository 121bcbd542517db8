// The one place C++ exceptions stop: every entry from the interpreter (module
// functions, getters, methods, repr, comparison, the execution step) runs its
// body through `guarded`, so no exception ever unwinds into CPython.
#pragma once

#include <Python.h>

#include <exception>
#include <new>

#include "errors.hpp"
#include "internal_fault.hpp"

namespace vorlan::py {

// Answers body()'s result (a new reference, or null with a Python error set).
// An InternalFault or any other exception becomes the internal-fault
// exception, std::bad_alloc becomes MemoryError; both answer null.
template <class Body>
PyObject* guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const InternalFault& fault) {
        return raise_internal_fault(fault.what());
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    } catch (const std::exception& exception) {
        return raise_internal_fault(exception.what());
    } catch (...) {
        return raise_internal_fault("unknown C++ exception");
    }
}

// The same for bodies answering a status (0 success, -1 with a Python error).
template <class Body>
int guarded_status(Body&& body) noexcept {
    PyObject* marker = guarded([&]() -> PyObject* { return body() == 0 ? Py_None : nullptr; });
    return marker != nullptr ? 0 : -1;
}

}  // namespace vorlan::py
