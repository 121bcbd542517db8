// SweepData: one sweep taken out of its volume; each moment can be taken
// once, the coordinates are copied on every access.
#pragma once

#include <Python.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "records.hpp"
#include "take_once.hpp"

namespace vorlan::py {

struct PySweepData {
    SweepMetadata metadata;
    Coordinates coordinates;
    std::vector<std::string> moment_names;  // sorted by their bytes; kept after the moments leave
    std::unordered_map<std::string, TakeOnce<MomentData>> moments;

    // The content of a sweep record, moving every moment into a present slot.
    static PySweepData from_record(SweepData sweep);
    // The class object, created on first use; throws InternalFault on failure.
    static PyTypeObject* type();
    // A new object owning `content`; null with the interpreter's error.
    static PyObject* create(PySweepData content);
};

}  // namespace vorlan::py
