// MomentData: one moment taken out of its sweep; `data()` moves the grid into
// a NumPy array without a copy, once.
#pragma once

#include <Python.h>

#include <cstddef>
#include <optional>
#include <string>

#include "records.hpp"
#include "take_once.hpp"

namespace vorlan::py {

struct PyMomentData {
    std::string name;
    std::string units;
    std::optional<std::string> standard_name;
    std::optional<std::string> long_name;
    // Packing of the stored values; kept after the grid has left.
    std::optional<float> fill_value;
    std::optional<float> scale_factor;
    std::optional<float> add_offset;
    std::size_t rays;   // the grid's shape, kept after the grid has left
    std::size_t gates;
    TakeOnce<Grid<float>> data;

    // The content of a moment record; its Level III fields are dropped.
    static PyMomentData from_record(MomentData moment);
    // The class object, created on first use; throws InternalFault on failure.
    static PyTypeObject* type();
    // A new object owning `content`; null with the interpreter's error.
    static PyObject* create(PyMomentData content);
};

}  // namespace vorlan::py
