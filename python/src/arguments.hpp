// Matching of fast-call arguments to named parameters, with the interpreter's
// own wording for every mismatch, and the note that names the parameter whose
// conversion failed.
#pragma once

#include <Python.h>

#include <cstddef>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>

namespace vorlan::py {

// The C signature of a fast-call entry point with keywords.
using FastCallWithKeywords = PyObject* (*)(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                           PyObject* kwnames) noexcept;

// The entry point as PyMethodDef stores it (METH_FASTCALL | METH_KEYWORDS).
inline PyCFunction as_method(FastCallWithKeywords entry) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(entry));
}

// A callable's parameters, all positional-or-keyword, the required ones first.
struct Signature {
    const char* name;  // as the messages name it: "read_nexrad", "VolumeData.get_sweep"
    std::span<const char* const> parameters;
    std::size_t required;
};

// Fills `bound` (one slot per parameter) with the borrowed argument given for
// each parameter, null where an optional one is not given. Too many arguments,
// a missing required one, one given twice or an unknown keyword raise
// TypeError as CPython's own built-ins word it; answers false then. Needs the
// interpreter lock.
bool bind_arguments(const Signature& signature, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    std::span<PyObject*> bound);

// Attaches the note "while processing '<parameter>'" to the pending exception,
// keeping its type and message. Needs the interpreter lock.
void add_conversion_note(const char* parameter);

// convert(arguments...)'s result (an optional), passed through. Running out
// of memory inside it raises MemoryError; on any failure the pending
// exception gets the note naming `parameter`.
template <class Convert, class... Arguments>
auto noted(const char* parameter, Convert&& convert, Arguments&&... arguments)
    -> decltype(convert(std::forward<Arguments>(arguments)...)) {
    decltype(convert(std::forward<Arguments>(arguments)...)) converted;
    try {
        converted = convert(std::forward<Arguments>(arguments)...);
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::length_error&) {
        PyErr_NoMemory();  // a size past what a container can hold
    }
    if (!converted) add_conversion_note(parameter);
    return converted;
}

}  // namespace vorlan::py
