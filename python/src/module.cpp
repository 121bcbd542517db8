// Module initialisation: the one exported symbol, the module definition and
// the execution step that registers the classes, the functions and
// MomentEncodingError, each also listed in __all__ in that order.
#include <Python.h>

#include "boundary.hpp"
#include "converters.hpp"
#include "internal_fault.hpp"
#include "moment_data.hpp"
#include "moment_encoding_error.hpp"
#include "module_functions.hpp"
#include "nexrad_attrs.hpp"
#include "py_ref.hpp"
#include "sigmet_attrs.hpp"
#include "sweep_data.hpp"
#include "volume_data.hpp"
#include "volume_metadata.hpp"

namespace vorlan::py {
namespace {

struct ClassEntry {
    const char* name;
    PyTypeObject* (*type)();
};

// Registration order for add_classes, and so the order of these names in __all__; each type
// function creates its class object on first use.
constexpr ClassEntry CLASSES[] = {
    {"VolumeData", PyVolumeData::type},
    {"VolumeMetadata", PyVolumeMetadata::type},
    {"SweepData", PySweepData::type},
    {"MomentData", PyMomentData::type},
    {"NexradVolumeAttrs", PyNexradVolumeAttrs::type},
    {"NexradSweepAttrs", PyNexradSweepAttrs::type},
    {"SigmetVolumeAttrs", PySigmetVolumeAttrs::type},
    {"SigmetSweepAttrs", PySigmetSweepAttrs::type},
};

// The module's __all__ list, created empty when the module has none.
PyRef all_list(PyObject* module) {
    PyRef all = PyRef::steal(PyObject_GetAttrString(module, "__all__"));
    if (!all) {
        // Only a missing attribute counts as "no __all__ yet"; any other lookup error propagates
        // with its exception set.
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return {};
        PyErr_Clear();
        all = PyRef::steal(PyList_New(0));
        if (!all || PyObject_SetAttrString(module, "__all__", all.get()) < 0) return {};
    }
    // A __all__ that exists but is not a list, such as a tuple, is refused through
    // raise_type_mismatch rather than replaced.
    if (!PyList_Check(all.get())) {
        raise_type_mismatch(all.get(), "list");
        return {};
    }
    return all;
}

// Appends `name` to __all__ and sets the attribute; -1 with an error set.
int add_to_module(PyObject* module, PyObject* name, PyObject* value) {
    // __all__ is looked up afresh on each call, so the list created for the first name is the one
    // the later names are appended to.
    PyRef all = all_list(module);
    if (!all) return -1;
    // A failed append throws InternalFault, which travels up to the guarded_status call in
    // exec_module.
    if (PyList_Append(all.get(), name) < 0) throw fault_from_pending_error("could not append __name__ to __all__");
    return PyObject_SetAttr(module, name, value);
}

int add_named(PyObject* module, const char* name, PyObject* value) {
    PyRef key = PyRef::steal(PyUnicode_FromString(name));
    if (!key) return -1;
    return add_to_module(module, key.get(), value);
}

int add_classes(PyObject* module) {
    for (const ClassEntry& entry : CLASSES) {
        // Stops at the first class that fails, leaving the classes before it registered.
        if (add_named(module, entry.name, reinterpret_cast<PyObject*>(entry.type())) < 0) return -1;
    }
    return 0;
}

int add_functions(PyObject* module) {
    PyRef module_name = PyRef::steal(PyModule_GetNameObject(module));
    if (!module_name) return -1;
    for (PyMethodDef* definition : module_functions()) {
        // Each function is bound with the module as its self and the module's name as its
        // __module__; reading __name__ back keeps the __all__ entry equal to the name in the
        // method definition.
        PyRef function = PyRef::steal(PyCMethod_New(definition, module, module_name.get(), nullptr));
        if (!function) return -1;
        PyRef name = PyRef::steal(PyObject_GetAttrString(function.get(), "__name__"));
        if (!name || add_to_module(module, name.get(), function.get()) < 0) return -1;
    }
    return 0;
}

int add_exception(PyObject* module) {
    // The type is borrowed and created on the first request; a failed creation throws rather than
    // returning null.
    PyObject* type = moment_encoding_error_type();
    // Printed as vorlan.MomentEncodingError, the package that re-exports it.
    PyRef package = PyRef::steal(PyUnicode_FromString("vorlan"));
    if (!package || PyObject_SetAttrString(type, "__module__", package.get()) < 0) return -1;
    return add_named(module, "MomentEncodingError", type);
}

int exec_module(PyObject* module) {
    return guarded_status([module] {
        // The three steps run in this order and stop at the first failure, which returns -1 with
        // the Python error set and so fails the import.
        if (add_classes(module) < 0 || add_functions(module) < 0 || add_exception(module) < 0) return -1;
        return 0;
    });
}

PyModuleDef_Slot SLOTS[] = {
    {Py_mod_exec, reinterpret_cast<void*>(exec_module)},
    {Py_mod_gil, Py_MOD_GIL_NOT_USED},
    {0, nullptr},
};

// No methods table and no per-module state (size 0): classes, functions and the exception are
// attached by the exec slot, and the docstring is empty.
PyModuleDef DEFINITION = {
    PyModuleDef_HEAD_INIT,
    "_vorlan",
    "",
    0,
    nullptr,
    SLOTS,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace
}  // namespace vorlan::py

// Multi-phase initialisation: the returned definition lets the interpreter create the module and
// then run exec_module on it.
PyMODINIT_FUNC PyInit__vorlan(void) { return PyModuleDef_Init(&vorlan::py::DEFINITION); }
