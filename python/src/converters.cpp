// Argument converters shared by every module function and method.
#include "converters.hpp"

#include <algorithm>
#include <span>

#include "error_mapping.hpp"
#include "numpy_api.hpp"
#include "py_ref.hpp"
#include "py_values.hpp"

namespace vorlan::py {
namespace {

PyObject* raise_str_refused() {
    PyErr_SetString(PyExc_TypeError,
                    "a str is not a sequence of bytes: pass bytes, a bytearray or a sequence of integers 0 to 255");
    return nullptr;
}

// `given` (the list, or its item at `index`) is no chunk list or no chunk.
PyObject* raise_not_chunk_list(PyObject* given, std::optional<Py_ssize_t> index = std::nullopt) {
    PyRef name = PyRef::steal(PyType_GetQualName(Py_TYPE(given)));
    if (!name) return nullptr;
    const std::string at = index ? " at index " + std::to_string(*index) : std::string();
    PyErr_Format(PyExc_TypeError, "%sexpected a list of bytes-like chunks, got '%U'%s", INVALID_CHUNK_LIST_PREFIX,
                 name.get(), at.c_str());
    return nullptr;
}

// A bytes-like object is one chunk, and a str none: neither is a list of them.
bool is_chunk_list(PyObject* object) {
    return PySequence_Check(object) && !PyUnicode_Check(object) && !PyBytes_Check(object) &&
           !PyByteArray_Check(object) && !PyMemoryView_Check(object);
}

bool is_chunk(PyObject* item) { return PySequence_Check(item) && !PyUnicode_Check(item); }

// A sequence's __len__ is only a hint (it may lie): at most this many items
// are reserved before they arrive.
constexpr std::size_t MAX_RESERVED_ITEMS = 4096;

// The items to reserve for: the sequence's length up to MAX_RESERVED_ITEMS,
// or 0 when the object cannot tell.
std::size_t capacity_hint(PyObject* sequence) {
    Py_ssize_t size = PySequence_Size(sequence);
    if (size < 0) {
        PyErr_Clear();
        return 0;
    }
    return std::min(static_cast<std::size_t>(size), MAX_RESERVED_ITEMS);
}

// The bytes of a bytes or bytearray object (or subclass), where they are;
// nothing for any other object.
std::optional<std::span<const std::byte>> bytes_in_place(PyObject* object) {
    const auto span_of = [](const char* data, Py_ssize_t size) {
        return std::span(reinterpret_cast<const std::byte*>(data), static_cast<std::size_t>(size));
    };
    if (PyBytes_Check(object)) return span_of(PyBytes_AS_STRING(object), PyBytes_GET_SIZE(object));
    if (PyByteArray_Check(object)) return span_of(PyByteArray_AS_STRING(object), PyByteArray_GET_SIZE(object));
    return std::nullopt;
}

// The bytes the bytes and bytearray items of a list or tuple hold together:
// what their chunks joined will fill. Any other sequence's items are only
// known as they come (and a later item's conversion may run code that
// changes these), so this is a hint.
std::size_t joined_size_hint(PyObject* chunks) {
    if (!PyList_CheckExact(chunks) && !PyTuple_CheckExact(chunks)) return 0;
    std::size_t total = 0;
    Py_BEGIN_CRITICAL_SECTION(chunks);
    PyObject** items = PySequence_Fast_ITEMS(chunks);
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(chunks); ++i)
        if (const auto bytes = bytes_in_place(items[i])) total += bytes->size();
    Py_END_CRITICAL_SECTION();
    return total;
}

// Any sequence whose items are integers 0..255.
std::optional<ByteBuffer> bytes_of_sequence(PyObject* sequence) {
    ByteBuffer bytes;
    bytes.reserve(capacity_hint(sequence));
    PyRef iterator = PyRef::steal(PyObject_GetIter(sequence));
    if (!iterator) return std::nullopt;
    while (PyRef item = PyRef::steal(PyIter_Next(iterator.get()))) {
        long value = PyLong_AsLong(item.get());
        if (value == -1 && PyErr_Occurred()) return std::nullopt;
        if (value < 0 || value > 255) {
            detail::raise_out_of_range();
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::byte>(value));
    }
    if (PyErr_Occurred()) return std::nullopt;
    return bytes;
}

}  // namespace

PyObject* raise_type_mismatch(PyObject* object, const char* expected) {
    PyRef name = PyRef::steal(PyType_GetQualName(Py_TYPE(object)));
    if (!name) return nullptr;
    PyErr_Format(PyExc_TypeError, "'%U' object is not an instance of '%s'", name.get(), expected);
    return nullptr;
}

std::optional<std::string> convert_text(PyObject* object) {
    if (!PyUnicode_Check(object)) {
        raise_type_mismatch(object, "str");
        return std::nullopt;
    }
    return utf8_of(object);
}

std::optional<ByteBuffer> convert_byte_buffer(PyObject* object) {
    if (const auto bytes = bytes_in_place(object)) return ByteBuffer(bytes->begin(), bytes->end());
    if (PyUnicode_Check(object)) {
        raise_str_refused();
        return std::nullopt;
    }
    if (PySequence_Check(object)) return bytes_of_sequence(object);
    raise_type_mismatch(object, "Sequence");
    return std::nullopt;
}

std::optional<nexrad::ChunkJoiner> convert_chunk_list(PyObject* object) {
    if (!is_chunk_list(object)) {
        raise_not_chunk_list(object);
        return std::nullopt;
    }
    nexrad::ChunkJoiner chunks(joined_size_hint(object));
    PyRef iterator = PyRef::steal(PyObject_GetIter(object));
    if (!iterator) return std::nullopt;
    while (PyRef item = PyRef::steal(PyIter_Next(iterator.get()))) {
        if (!is_chunk(item.get())) {
            raise_not_chunk_list(item.get(), static_cast<Py_ssize_t>(chunks.chunk_count()));
            return std::nullopt;
        }
        if (const auto bytes = bytes_in_place(item.get())) {
            chunks.append(*bytes);
            continue;
        }
        auto chunk = convert_byte_buffer(item.get());
        if (!chunk) return std::nullopt;
        chunks.append(*chunk);
    }
    if (PyErr_Occurred()) return std::nullopt;
    return chunks;
}

std::optional<std::pair<std::size_t, std::size_t>> extract_out_shape(PyObject* object) {
    if (!PyTuple_Check(object)) {
        raise_type_mismatch(object, "tuple");
        return std::nullopt;
    }
    Py_ssize_t length = PyTuple_GET_SIZE(object);
    if (length != 2) {
        PyErr_Format(PyExc_ValueError, "expected tuple of length 2, but got tuple of length %zd", length);
        return std::nullopt;
    }
    auto rows = convert_index(PyTuple_GET_ITEM(object, 0));
    if (!rows) return std::nullopt;
    auto gates = convert_index(PyTuple_GET_ITEM(object, 1));
    if (!gates) return std::nullopt;
    return std::pair{*rows, *gates};
}

std::optional<bool> convert_bool(PyObject* object) {
    if (PyBool_Check(object)) return object == Py_True;
    require_numpy_api();
    if (PyArray_IsScalar(object, Bool)) return PyObject_IsTrue(object) == 1;
    raise_type_mismatch(object, "bool");
    return std::nullopt;
}

std::optional<std::size_t> convert_index(PyObject* object) {
    PyRef index = PyRef::steal(PyNumber_Index(object));
    if (!index) return std::nullopt;
    std::size_t value = PyLong_AsSize_t(index.get());
    if (value == static_cast<std::size_t>(-1) && PyErr_Occurred()) return std::nullopt;
    return value;
}

namespace detail {

PyObject* raise_out_of_range() {
    PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
    return nullptr;
}

std::optional<long long> signed_value(PyObject* object) {
    PyRef index = PyRef::steal(PyNumber_Index(object));
    if (!index) return std::nullopt;
    int overflow = 0;
    long long value = PyLong_AsLongLongAndOverflow(index.get(), &overflow);
    if (overflow != 0) {
        raise_out_of_range();
        return std::nullopt;
    }
    if (value == -1 && PyErr_Occurred()) return std::nullopt;
    return value;
}

std::optional<unsigned long long> unsigned_value(PyObject* object) {
    PyRef index = PyRef::steal(PyNumber_Index(object));
    if (!index) return std::nullopt;
    int overflow = 0;
    long long value = PyLong_AsLongLongAndOverflow(index.get(), &overflow);
    if (overflow == 0) {
        if (value == -1 && PyErr_Occurred()) return std::nullopt;
        if (value >= 0) return static_cast<unsigned long long>(value);
    } else if (overflow > 0) {
        unsigned long long wide = PyLong_AsUnsignedLongLong(index.get());
        if (!(wide == static_cast<unsigned long long>(-1) && PyErr_Occurred())) return wide;
        PyErr_Clear();
    }
    raise_out_of_range();
    return std::nullopt;
}

}  // namespace detail
}  // namespace vorlan::py
