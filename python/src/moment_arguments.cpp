// Byte, float and flag arguments of the per-moment functions.
#include "moment_arguments.hpp"

#include "converters.hpp"

namespace vorlan::py {

std::optional<ByteArgument> ByteArgument::convert(PyObject* object) {
    ByteArgument argument;
    if (PyBytes_Check(object)) {
        // Holding a reference keeps the bytes object, and so the memory view_ points at, alive as
        // long as the argument.
        argument.owner_ = PyRef::borrow(object);
        argument.view_ = std::span(reinterpret_cast<const std::byte*>(PyBytes_AS_STRING(object)),
                                   static_cast<std::size_t>(PyBytes_GET_SIZE(object)));
        return argument;
    }
    if (PyByteArray_Check(object)) {
        const auto* data = reinterpret_cast<const std::byte*>(PyByteArray_AS_STRING(object));
        // owner_ stays empty here, which is what makes bytes() choose copy_; the span over copy_
        // is built at each call, so moving the argument leaves no stale view.
        argument.copy_.assign(data, data + PyByteArray_GET_SIZE(object));
        return argument;
    }
    raise_type_mismatch(object, "bytes");
    return std::nullopt;
}

std::optional<std::optional<float>> convert_optional_float32(PyObject* object) {
    using Converted = std::optional<std::optional<float>>;
    // The outer optional signals success; an inner empty optional stands for None or an argument
    // not given.
    if (object == nullptr || object == Py_None) return Converted(std::in_place);
    const double value = PyFloat_AsDouble(object);
    // PyFloat_AsDouble answers -1.0 on failure, so the error check tells a real -1.0 argument
    // (kept as -1.0f) from a failed conversion.
    if (value == -1.0 && PyErr_Occurred()) return std::nullopt;
    return Converted(std::in_place, static_cast<float>(value));
}

}  // namespace vorlan::py
