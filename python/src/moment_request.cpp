// parse_moment_request: pairing, moment name, then numpy.dtype and its
// attributes, each failure its own Python exception.
#include "moment_request.hpp"

#include <string>

#include "converters.hpp"
#include "error_mapping.hpp"
#include "py_ref.hpp"
#include "py_values.hpp"
#include "util/text.hpp"

namespace vorlan::py {
namespace {

// str(object) as UTF-8, or nothing with the exception set.
std::optional<std::string> str_of(PyObject* object) {
    // Takes a new reference from str(); utf8_of then produces the std::string, or nothing with its
    // error set.
    PyRef text = PyRef::steal(PyObject_Str(object));
    if (!text) return std::nullopt;
    return utf8_of(text.get());
}

// The same as str_of, with repr() in place of str().
std::optional<std::string> repr_of(PyObject* object) {
    PyRef text = PyRef::steal(PyObject_Repr(object));
    if (!text) return std::nullopt;
    return utf8_of(text.get());
}

// "<qualified type name>: <str()>" of an exception.
std::optional<std::string> describe_exception(PyObject* exception) {
    // The qualified name comes from the exception's type; a failing name lookup propagates, while
    // a failing str() is swallowed and replaced by a placeholder.
    PyRef name = PyRef::steal(PyType_GetQualName(Py_TYPE(exception)));
    if (!name) return std::nullopt;
    auto described = utf8_of(name.get());
    if (!described) return std::nullopt;
    auto text = str_of(exception);
    if (!text) {
        PyErr_Clear();
        // So an exception whose str() raises reads, for example, "TypeError: <exception str()
        // failed>".
        return *described + ": <exception str() failed>";
    }
    return *described + ": " + *text;
}

// numpy.dtype(argument) as a new reference. A TypeError or ValueError from
// NumPy becomes a TypeError naming the argument, caused by NumPy's error.
PyObject* numpy_dtype_of(PyObject* argument) {
    PyRef numpy = PyRef::steal(PyImport_ImportModule("numpy"));
    if (!numpy) return nullptr;
    PyRef constructor = PyRef::steal(PyObject_GetAttrString(numpy.get(), "dtype"));
    if (!constructor) return nullptr;
    PyObject* dtype = PyObject_CallOneArg(constructor.get(), argument);
    if (dtype != nullptr) return dtype;
    // Other errors from NumPy, such as MemoryError, pass through untouched.
    if (!PyErr_ExceptionMatches(PyExc_TypeError) && !PyErr_ExceptionMatches(PyExc_ValueError)) return nullptr;
    // Taking NumPy's exception clears the indicator so repr() and str() below can run; if either
    // fails, that new error is what the caller sees and NumPy's is dropped.
    PyRef refusal = PyRef::steal(PyErr_GetRaisedException());
    auto shown = repr_of(argument);
    if (!shown) return nullptr;
    auto cause = describe_exception(refusal.get());
    if (!cause) return nullptr;
    set_error(PyExc_TypeError, *shown + " is not a valid numpy dtype: " + *cause);
    PyRef raised = PyRef::steal(PyErr_GetRaisedException());
    // PyException_SetCause steals the reference released from refusal, so NumPy's error appears as
    // __cause__ of the new TypeError.
    PyException_SetCause(raised.get(), refusal.release());
    PyErr_SetRaisedException(raised.release());
    return nullptr;
}

// getattr followed by convert_text; either failure leaves its exception set.
std::optional<std::string> text_attribute(PyObject* object, const char* name) {
    PyRef value = PyRef::steal(PyObject_GetAttrString(object, name));
    if (!value) return std::nullopt;
    return convert_text(value.get());
}

}  // namespace

PyObject* dtype_byteorder(PyObject* dtype) { return PyObject_GetAttrString(dtype, "byteorder"); }

std::optional<nexrad::demux::MomentRequest> parse_moment_request(std::string_view moment, std::uint64_t rows,
                                                                 std::uint64_t gates, PyObject* dtype,
                                                                 std::optional<float> scale,
                                                                 std::optional<float> offset,
                                                                 std::uint16_t fill_value) {
    // One of scale and offset without the other is refused first, before any name or dtype work.
    if (scale.has_value() != offset.has_value()) {
        set_error(PyExc_ValueError,
                  "scale and offset must be given together — they jointly define the target raw grid (physical = "
                  "(raw - offset) / scale)");
        return std::nullopt;
    }
    // An unknown moment name is turned into a Python exception through the PerMoment error
    // mapping.
    auto kind = nexrad::demux::resolve_moment_name(moment);
    if (!kind) {
        raise_radar_error(ErrorMapping::PerMoment, kind.error());
        return std::nullopt;
    }

    // The argument may be anything numpy.dtype accepts, such as np.uint16 or "u2"; the checks
    // below read kind, itemsize and byteorder off the resolved dtype.
    PyRef resolved = PyRef::steal(numpy_dtype_of(dtype));
    if (!resolved) return std::nullopt;
    auto dtype_kind = text_attribute(resolved.get(), "kind");
    if (!dtype_kind) return std::nullopt;
    PyRef itemsize_object = PyRef::steal(PyObject_GetAttrString(resolved.get(), "itemsize"));
    if (!itemsize_object) return std::nullopt;
    auto itemsize = convert_integer<std::uint64_t>(itemsize_object.get());
    if (!itemsize) return std::nullopt;
    PyRef byteorder_object = PyRef::steal(dtype_byteorder(resolved.get()));
    if (!byteorder_object) return std::nullopt;
    auto byteorder = convert_text(byteorder_object.get());
    if (!byteorder) return std::nullopt;

    // Byte order is checked before kind and size: NumPy reports native order as "=" and
    // single-byte types as "|", so ">u2" is refused here while "u1" passes on.
    if (*byteorder != "=" && *byteorder != "|") {
        auto shown = str_of(resolved.get());
        if (!shown) return std::nullopt;
        set_error(PyExc_TypeError,
                  "dtype " + *shown +
                      " requests non-native byte order, but these decoders return native-endian raw words. Pass "
                      "np.uint16 (or '=u2') and call .astype('>u2') / .byteswap() yourself if you need big-endian "
                      "storage — otherwise .tobytes() would be silently byte-swapped.");
        return std::nullopt;
    }
    // Only unsigned kinds of one or two bytes pass: "i2" fails on kind, "u4" on itemsize.
    if (*dtype_kind != "u" || (*itemsize != 1 && *itemsize != 2)) {
        auto shown = str_of(resolved.get());
        if (!shown) return std::nullopt;
        set_error(PyExc_TypeError, "dtype " + *shown +
                                       " is not supported — these decoders return the raw NEXRAD words, so the "
                                       "output dtype must be uint8 or uint16 (got kind=" +
                                       quoted(*dtype_kind) + ", itemsize=" + std::to_string(*itemsize) +
                                       "). Apply scale_factor/add_offset yourself to get floats.");
        return std::nullopt;
    }

    nexrad::demux::MomentRequest request;
    request.rows = rows;
    request.gates = gates;
    // The pairing check above guarantees offset is present whenever scale is, so *offset is valid;
    // without both the request keeps no target grid.
    if (scale) request.target = nexrad::demux::TargetGrid{*scale, *offset};
    request.fill_value = fill_value;
    // The width in bits follows the itemsize: np.uint8 gives 8, np.uint16 gives 16.
    request.output_width = *itemsize == 1 ? 8 : 16;
    request.kind = *kind;
    return request;
}

}  // namespace vorlan::py
