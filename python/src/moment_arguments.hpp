// Converters for the arguments of the per-moment functions that the shared
// converters do not cover. Each answers the value, or nothing with a Python
// exception set; all need the interpreter lock.
#pragma once

#include <Python.h>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "py_ref.hpp"

namespace vorlan::py {

// The bytes of a `span` or `record` argument, readable without the
// interpreter lock: a bytes object stays referenced and is read in place, a
// bytearray (which other threads could change) is copied.
class ByteArgument {
public:
    static std::optional<ByteArgument> convert(PyObject* object);

    std::span<const std::byte> bytes() const noexcept { return owner_ ? view_ : std::span<const std::byte>(copy_); }

private:
    PyRef owner_;
    std::span<const std::byte> view_;
    std::vector<std::byte> copy_;
};

// None (absent), or anything Python's float() accepts, narrowed to the
// nearest 32-bit float.
std::optional<std::optional<float>> convert_optional_float32(PyObject* object);

}  // namespace vorlan::py
