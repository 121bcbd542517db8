// VolumeMetadata: a read-only copy of a volume's metadata record.
#pragma once

#include <Python.h>

#include "records.hpp"

namespace vorlan::py {

struct PyVolumeMetadata {
    VolumeMetadata record;

    // The class object, created on first use; throws InternalFault on failure.
    static PyTypeObject* type();
    // A new object owning `record`; null with the interpreter's error.
    static PyObject* create(VolumeMetadata record);
};

}  // namespace vorlan::py
