// SigmetVolumeAttrs and SigmetSweepAttrs: read-only copies of the SIGMET/IRIS
// task attribute records (identity equality and hash).
#pragma once

#include <Python.h>

#include "attributes.hpp"

namespace vorlan::py {

struct PySigmetVolumeAttrs {
    SigmetVolumeAttrs record;

    // The class object, created on first use; throws InternalFault on failure.
    static PyTypeObject* type();
    // A new object owning `record`; null with the interpreter's error.
    static PyObject* create(SigmetVolumeAttrs record);
};

struct PySigmetSweepAttrs {
    SigmetSweepAttrs record;

    static PyTypeObject* type();
    static PyObject* create(SigmetSweepAttrs record);
};

}  // namespace vorlan::py
