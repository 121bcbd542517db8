// The fast-call entry every module function and argument-taking method goes
// through: bind the arguments, run the body inside the exception boundary.
#pragma once

#include <Python.h>

#include <array>
#include <cstddef>
#include <span>

#include "arguments.hpp"
#include "boundary.hpp"

namespace vorlan::py {

inline constexpr std::size_t MAX_PARAMETERS = 8;

// The bound arguments, one per parameter (null: an optional one not given).
using BoundArguments = std::span<PyObject* const>;

// The C entry point for `Body(self, bound)`: binds the call's arguments to
// `S` (raising the interpreter's TypeError on a mismatch), then runs the body
// with the calling thread attached; no C++ exception leaves it.
template <const Signature& S, auto Body>
PyObject* fastcall_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
    static_assert(S.parameters.size() <= MAX_PARAMETERS, "raise MAX_PARAMETERS");
    return guarded([&]() -> PyObject* {
        std::array<PyObject*, MAX_PARAMETERS> bound{};
        std::span<PyObject*> slots(bound.data(), S.parameters.size());
        if (!bind_arguments(S, args, nargs, kwnames, slots)) return nullptr;
        return Body(self, BoundArguments(slots));
    });
}

// The method definition of a module function: fast call with keywords,
// static (the C function gets no self), `doc` starting with the text
// signature, a "--" line and a blank line.
template <const Signature& S, auto Body>
PyMethodDef module_function(const char* doc) {
    return {S.name, as_method(fastcall_entry<S, Body>), METH_FASTCALL | METH_KEYWORDS | METH_STATIC, doc};
}

}  // namespace vorlan::py
