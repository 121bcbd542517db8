// NexradVolumeAttrs and NexradSweepAttrs: read-only copies of the NEXRAD
// Level II attribute records, comparable field by field with == and !=.
#pragma once

#include <Python.h>

#include "attributes.hpp"

namespace vorlan::py {

struct PyNexradVolumeAttrs {
    NexradVolumeAttrs record;

    // The class object, created on first use; throws InternalFault on failure.
    static PyTypeObject* type();
    // A new object owning `record`; null with the interpreter's error.
    static PyObject* create(NexradVolumeAttrs record);
};

struct PyNexradSweepAttrs {
    NexradSweepAttrs record;

    static PyTypeObject* type();
    static PyObject* create(NexradSweepAttrs record);
};

}  // namespace vorlan::py
