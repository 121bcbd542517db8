// New Python values made from the library's plain values, and UTF-8 text read
// back from Python strings. Each answers a new reference or null with the
// interpreter's error set; all need the interpreter lock.
#pragma once

#include <Python.h>

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlan::py {

// Library texts are UTF-8; a stray invalid byte becomes U+FFFD rather than
// making the value unreadable from Python.
inline PyObject* to_py(std::string_view text) {
    return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
}
inline PyObject* to_py(const std::string& text) { return to_py(std::string_view(text)); }
inline PyObject* to_py(const char* text) { return to_py(std::string_view(text)); }
inline PyObject* to_py(bool value) { return PyBool_FromLong(value ? 1 : 0); }
inline PyObject* to_py(double value) { return PyFloat_FromDouble(value); }
// A 32-bit float widens exactly.
inline PyObject* to_py(float value) { return PyFloat_FromDouble(static_cast<double>(value)); }
template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>)
PyObject* to_py(T value) {
    return PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(value));
}
template <std::signed_integral T>
PyObject* to_py(T value) {
    return PyLong_FromLongLong(static_cast<long long>(value));
}

// An optional text: None when absent.
inline PyObject* to_py(const std::optional<std::string>& text) {
    if (!text) return Py_NewRef(Py_None);
    return to_py(*text);
}

// A new list holding to_py of every element, in order.
template <class T>
PyObject* to_py_list(const std::vector<T>& values) {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(values.size()));
    if (list == nullptr) return nullptr;
    for (std::size_t i = 0; i < values.size(); ++i) {
        PyObject* item = to_py(values[i]);
        if (item == nullptr) {
            Py_DECREF(list);
            return nullptr;
        }
        PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), item);
    }
    return list;
}

// Sets `type` with `message` taken whole (an embedded NUL does not cut it);
// answers null.
inline PyObject* set_error(PyObject* type, std::string_view message) {
    PyObject* text = to_py(message);
    if (text == nullptr) return nullptr;
    PyErr_SetObject(type, text);
    Py_DECREF(text);
    return nullptr;
}

// A copy of the UTF-8 form of a str; nothing (with the interpreter's error
// set) when it cannot be encoded. `text` must be a str.
inline std::optional<std::string> utf8_of(PyObject* text) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(text, &size);
    if (data == nullptr) return std::nullopt;
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace vorlan::py
