// VolumeData: a decoded volume whose sweeps can each be taken once, while
// its metadata stays available.
#pragma once

#include <Python.h>

#include <vector>

#include "records.hpp"
#include "take_once.hpp"

namespace vorlan::py {

struct PyVolumeData {
    VolumeMetadata metadata;
    std::vector<TakeOnce<SweepData>> sweeps;  // a slot's position is the index get_sweep takes

    // The content of a volume record, moving every sweep into a present slot.
    static PyVolumeData from_record(VolumeData volume);
    // The class object, created on first use; throws InternalFault on failure.
    static PyTypeObject* type();
    // A new object owning `content`; null with the interpreter's error.
    static PyObject* create(PyVolumeData content);
};

}  // namespace vorlan::py
