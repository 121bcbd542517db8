// Argument binding for the module's fast-call entry points and methods.
#include "arguments.hpp"

#include <string>

#include "py_ref.hpp"

namespace vorlan::py {
namespace {

// The position of `keyword` among the keyword names, or -1.
Py_ssize_t find_keyword(PyObject* kwnames, const char* parameter) {
    // A null kwnames means the call passed no keywords, so no parameter can be named.
    if (kwnames == nullptr) return -1;
    Py_ssize_t count = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t j = 0; j < count; ++j) {
        if (PyUnicode_CompareWithASCIIString(PyTuple_GET_ITEM(kwnames, j), parameter) == 0) return j;
    }
    return -1;
}

// This tells the known keywords apart from the unknown one, so only an unknown keyword gets the
// "unexpected keyword" message.
bool names_parameter(const Signature& signature, PyObject* keyword) {
    for (const char* parameter : signature.parameters) {
        if (PyUnicode_CompareWithASCIIString(keyword, parameter) == 0) return true;
    }
    return false;
}

// The parameter name closest to `keyword`, as the interpreter would suggest
// it, or null; never leaves an error set.
PyRef suggestion_for(const Signature& signature, PyObject* keyword) {
    // The hint comes from the interpreter's _suggestions module. If importing it or building the
    // name list fails, the error is cleared and the message simply carries no hint.
    PyRef suggestions = PyRef::steal(PyImport_ImportModule("_suggestions"));
    PyRef names = PyRef::steal(PyList_New(0));
    if (!suggestions || !names) {
        PyErr_Clear();
        return {};
    }
    for (const char* parameter : signature.parameters) {
        PyRef name = PyRef::steal(PyUnicode_FromString(parameter));
        if (!name || PyList_Append(names.get(), name.get()) < 0) {
            PyErr_Clear();
            return {};
        }
    }
    PyRef found = PyRef::steal(
        PyObject_CallMethod(suggestions.get(), "_generate_suggestions", "OO", names.get(), keyword));
    // A None answer means no parameter name is close enough to suggest.
    if (!found || found.get() == Py_None) {
        PyErr_Clear();
        return {};
    }
    return found;
}

// Only the first keyword that names no parameter is reported, and the function returns right after
// raising.
void raise_unexpected_keyword(const Signature& signature, PyObject* kwnames) {
    Py_ssize_t count = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t j = 0; j < count; ++j) {
        PyObject* keyword = PyTuple_GET_ITEM(kwnames, j);
        if (names_parameter(signature, keyword)) continue;
        if (PyRef suggestion = suggestion_for(signature, keyword)) {
            PyErr_Format(PyExc_TypeError, "%.200s() got an unexpected keyword argument '%S'. Did you mean '%S'?",
                         signature.name, keyword, suggestion.get());
        } else {
            PyErr_Format(PyExc_TypeError, "%.200s() got an unexpected keyword argument '%S'", signature.name,
                         keyword);
        }
        return;
    }
    // This is reached only when every keyword names some parameter. The generic wording still
    // leaves a TypeError set, so the caller's false always comes with an exception.
    PyErr_Format(PyExc_TypeError, "invalid keyword argument for %.200s()", signature.name);
}

}  // namespace

bool bind_arguments(const Signature& signature, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    std::span<PyObject*> bound) {
    const auto max = static_cast<Py_ssize_t>(signature.parameters.size());
    // Counts the keywords not yet given to a slot. Each keyword found for a slot past the
    // positionals takes one off. For parameters (path, strict), nargs 1 and kwnames ("strict",):
    // unmatched starts at 1, slot 1 finds j 0, and the count reaches 0.
    Py_ssize_t unmatched = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
    // Checking the total first keeps nargs at most max, so no extra argument is silently dropped.
    // With two parameters, no positionals and three keywords, the message reads "takes at most 2
    // keyword arguments (3 given)".
    if (nargs + unmatched > max) {
        PyErr_Format(PyExc_TypeError, "%.200s() takes at most %zd %sargument%s (%zd given)", signature.name, max,
                     nargs == 0 ? "keyword " : "", max == 1 ? "" : "s", nargs + unmatched);
        return false;
    }
    for (Py_ssize_t i = 0; i < max; ++i) {
        if (i < nargs) {
            bound[i] = args[i];
            continue;
        }
        Py_ssize_t j = find_keyword(kwnames, signature.parameters[i]);
        // In a fast call the keyword values follow the positional ones in args, so keyword j sits
        // at args[nargs + j].
        bound[i] = j >= 0 ? args[nargs + j] : nullptr;
        if (j >= 0) {
            --unmatched;
        } else if (static_cast<std::size_t>(i) < signature.required) {
            PyErr_Format(PyExc_TypeError, "%.200s() missing required argument '%s' (pos %zd)", signature.name,
                         signature.parameters[i], i + 1);
            return false;
        }
    }
    if (unmatched == 0) return true;
    // Leftover keywords either repeat a parameter already given by position or name no parameter.
    // The repeat is looked for first, among the positional slots only.
    for (Py_ssize_t i = 0; i < nargs; ++i) {
        if (find_keyword(kwnames, signature.parameters[i]) >= 0) {
            PyErr_Format(PyExc_TypeError, "argument for %.200s() given by name ('%s') and position (%zd)",
                         signature.name, signature.parameters[i], i + 1);
            return false;
        }
    }
    raise_unexpected_keyword(signature, kwnames);
    return false;
}

// Takes the pending exception out so that add_note can be called on it, then puts it back.
void add_conversion_note(const char* parameter) {
    PyObject* error = PyErr_GetRaisedException();
    if (error == nullptr) return;
    std::string note = std::string("while processing '") + parameter + "'";
    PyRef added = PyRef::steal(PyObject_CallMethod(error, "add_note", "s", note.c_str()));
    // If add_note fails, that new error is cleared, so the original exception stays pending
    // without the note.
    if (!added) PyErr_Clear();
    PyErr_SetRaisedException(error);
}

}  // namespace vorlan::py
