// Converters from Python arguments to the library's own values. Each answers
// the value, or nothing with a Python exception set; the caller runs it
// through `noted`, which adds the note naming the parameter and turns running
// out of memory into MemoryError. All need the interpreter lock.
#pragma once

#include <Python.h>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backends/nexrad/chunks.hpp"

namespace vorlan::py {

using ByteBuffer = std::vector<std::byte>;

// TypeError "'<type of object>' object is not an instance of '<expected>'";
// answers null.
PyObject* raise_type_mismatch(PyObject* object, const char* expected);

// A str (or subclass) as UTF-8; anything else is a type mismatch for 'str'.
std::optional<std::string> convert_text(PyObject* object);

// An owned copy of the bytes of a bytes or bytearray (or subclass), or of any
// other sequence of integers 0..255; a str is refused. A sequence's length
// is only a hint: room grows with the items that arrive.
std::optional<ByteBuffer> convert_byte_buffer(PyObject* object);

// A sequence of byte buffers, each converted as above, joined in order as
// they come (no list of them is kept). A str, a single bytes-like object or
// anything but a sequence, and an item that is a str or no sequence, raise
// TypeError "Invalid NEXRAD chunk list: expected a list of bytes-like
// chunks, got '<type>'" (with " at index <i>" for an item).
std::optional<nexrad::ChunkJoiner> convert_chunk_list(PyObject* object);

// A tuple of exactly two non-negative integers: (rows, gates).
std::optional<std::pair<std::size_t, std::size_t>> extract_out_shape(PyObject* object);

// A bool or a NumPy bool scalar (an int is refused: type mismatch for 'bool').
std::optional<bool> convert_bool(PyObject* object);

// An int, or an object with __index__, that fits T; a value outside T's range
// raises OverflowError "out of range integral type conversion attempted".
template <std::integral T>
    requires(!std::same_as<T, bool>)
std::optional<T> convert_integer(PyObject* object);

// A non-negative int (or __index__ object) that fits a machine word; the
// interpreter's own OverflowError / TypeError otherwise.
std::optional<std::size_t> convert_index(PyObject* object);

namespace detail {
std::optional<long long> signed_value(PyObject* object);
std::optional<unsigned long long> unsigned_value(PyObject* object);
PyObject* raise_out_of_range();
}  // namespace detail

template <std::integral T>
    requires(!std::same_as<T, bool>)
std::optional<T> convert_integer(PyObject* object) {
    if constexpr (std::is_signed_v<T>) {
        auto value = detail::signed_value(object);
        if (!value) return std::nullopt;
        if (*value < std::numeric_limits<T>::min() || *value > std::numeric_limits<T>::max()) {
            detail::raise_out_of_range();
            return std::nullopt;
        }
        return static_cast<T>(*value);
    } else {
        auto value = detail::unsigned_value(object);
        if (!value) return std::nullopt;
        if (*value > std::numeric_limits<T>::max()) {
            detail::raise_out_of_range();
            return std::nullopt;
        }
        return static_cast<T>(*value);
    }
}

}  // namespace vorlan::py
