// NumPy arrays made from the library's grids and vectors: a grid's buffer
// moves into the array without a copy, a coordinate vector is copied.
#pragma once

#include <Python.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "buffer_holder.hpp"
#include "internal_fault.hpp"
#include "numpy_api.hpp"
#include "py_ref.hpp"
#include "util/grid.hpp"

namespace vorlan::py {

// NumPy's type number for an element type.
template <class T>
constexpr int numpy_type_of();
template <>
constexpr int numpy_type_of<float>() { return NPY_FLOAT32; }
template <>
constexpr int numpy_type_of<double>() { return NPY_FLOAT64; }
template <>
constexpr int numpy_type_of<std::uint8_t>() { return NPY_UINT8; }
template <>
constexpr int numpy_type_of<std::uint16_t>() { return NPY_UINT16; }
template <>
constexpr int numpy_type_of<std::uint32_t>() { return NPY_UINT32; }
template <>
constexpr int numpy_type_of<std::int32_t>() { return NPY_INT32; }

// A new writeable, C-contiguous rows x columns array over the grid's own
// buffer, whose base is a PyBufferHolder that now owns that buffer; the grid
// is left empty. Nothing is copied. On failure (InternalFault thrown) the
// grid still holds its buffer. Needs the interpreter lock.
template <class T>
PyObject* array_over_grid(Grid<T>& grid) {
    require_numpy_api();
    // A grid without a buffer would let NumPy allocate memory of its own.
    if (grid.data() == nullptr) grid = Grid<T>(0, 0);
    PyRef holder = PyRef::steal(new_buffer_holder());
    npy_intp dims[2] = {static_cast<npy_intp>(grid.rows()), static_cast<npy_intp>(grid.columns())};
    npy_intp strides[2] = {static_cast<npy_intp>(grid.columns() * sizeof(T)), static_cast<npy_intp>(sizeof(T))};
    PyRef array = PyRef::steal(PyArray_NewFromDescr(&PyArray_Type, PyArray_DescrFromType(numpy_type_of<T>()), 2,
                                                    dims, strides, grid.data(), NPY_ARRAY_WRITEABLE, nullptr));
    if (!array) throw fault_from_pending_error("Failed to create NumPy array");
    // The holder is still empty here, so a failure frees nothing of the grid.
    if (PyArray_SetBaseObject(reinterpret_cast<PyArrayObject*>(array.get()), holder.get()) < 0) {
        holder.release();  // stolen even on failure
        throw fault_from_pending_error("Failed to set the base of a NumPy array");
    }
    adopt_buffer(holder.release(), grid.release(), &Grid<T>::free_buffer);
    return array.release();
}

// A new one-dimensional array owning a copy of `values`. Throws InternalFault
// when NumPy is missing or cannot make the array. Needs the interpreter lock.
template <class T, class Allocator>
PyObject* array_copy_of(const std::vector<T, Allocator>& values) {
    require_numpy_api();
    npy_intp length = static_cast<npy_intp>(values.size());
    PyObject* array = PyArray_SimpleNew(1, &length, numpy_type_of<T>());
    if (array == nullptr) throw fault_from_pending_error("Failed to create NumPy array");
    if (!values.empty()) {
        std::memcpy(PyArray_DATA(reinterpret_cast<PyArrayObject*>(array)), values.data(), values.size() * sizeof(T));
    }
    return array;
}

}  // namespace vorlan::py
