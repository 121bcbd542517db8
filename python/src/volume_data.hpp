// VolumeData: a decoded volume whose sweeps can each be taken once, while
// its metadata stays available.
#pragma once

#include <Python.h>

#include <vector>

#include "records.hpp"

namespace vorlan::py {

struct PyVolumeData {
    VolumeMetadata metadata;
    // The volume's own list, as the read built it (a list of slots beside it
    // would hold every sweep twice while they moved): a sweep's position is
    // the index get_sweep takes.
    std::vector<SweepData> sweeps;
    std::vector<bool> taken;  // per sweep: moved out by get_sweep

    // The content of a volume record, every sweep present.
    static PyVolumeData from_record(VolumeData volume);
    // The class object, created on first use; throws InternalFault on failure.
    static PyTypeObject* type();
    // A new object owning `content`; null with the interpreter's error.
    static PyObject* create(PyVolumeData content);
};

}  // namespace vorlan::py
