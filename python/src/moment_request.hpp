// The per-moment decoders' request, built from their Python arguments: the
// checks that need Python and NumPy, made with the interpreter lock held.
#pragma once

#include <Python.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "backends/nexrad/demux/request.hpp"

namespace vorlan::py {

// Checks the scale/offset pairing (ValueError), resolves the moment name
// (ValueError) and settles the word width from numpy.dtype(dtype) (TypeError
// for anything but a native uint8 or uint16), in that order. Nothing, with
// the Python exception set, on failure. Shape and fill value are left to
// validate_out_shape. Needs the interpreter lock.
std::optional<nexrad::demux::MomentRequest> parse_moment_request(std::string_view moment, std::uint64_t rows,
                                                                 std::uint64_t gates, PyObject* dtype,
                                                                 std::optional<float> scale,
                                                                 std::optional<float> offset,
                                                                 std::uint16_t fill_value);

// The "byteorder" attribute of a NumPy dtype object (new reference), or null
// with the lookup's exception set. Needs the interpreter lock.
PyObject* dtype_byteorder(PyObject* dtype);

}  // namespace vorlan::py
