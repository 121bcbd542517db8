// The two SIGMET/IRIS attribute classes.
#include "sigmet_attrs.hpp"

#include "record_getters.hpp"

namespace vorlan::py {
namespace {

using V = PySigmetVolumeAttrs;
using S = PySigmetSweepAttrs;
using VA = SigmetVolumeAttrs;
using SA = SigmetSweepAttrs;

// Each entry converts its record field into a new Python value on every read, and none has a
// setter, so the attributes are read-only. The all-null entry ends the table, as the C API
// requires.
PyGetSetDef VOLUME_ATTRIBUTES[] = {
    field_attribute<V, &VA::task_name>("task_name", "Name of the scanning task."),
    field_attribute<V, &VA::iris_version>("iris_version", "IRIS software version."),
    field_attribute<V, &VA::prf_hz>("prf_hz", "Pulse repetition frequency, Hz."),
    field_attribute<V, &VA::prf_low_hz>("prf_low_hz", "Low pulse repetition frequency, Hz."),
    field_attribute<V, &VA::nyquist_velocity_ms>("nyquist_velocity_ms", "Nyquist velocity, m/s."),
    field_attribute<V, &VA::unambiguous_range_m>("unambiguous_range_m", "Unambiguous range, m."),
    field_attribute<V, &VA::scan_mode>("scan_mode", "Scan mode: \"PPI\", \"RHI\" or \"OTHER\"."),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Same pattern as the volume table, over the two sweep fields.
PyGetSetDef SWEEP_ATTRIBUTES[] = {
    field_attribute<S, &SA::sweep_mode>("sweep_mode", "\"rhi\" or \"azimuth_surveillance\"."),
    field_attribute<S, &SA::fixed_angle_deg>("fixed_angle_deg", "The sweep's fixed angle, degrees."),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// There is no rich-compare or hash slot, so equality and hashing stay those of object identity.
PyType_Slot VOLUME_SLOTS[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_instance<V>)},
    {Py_tp_doc, const_cast<char*>("SIGMET/IRIS volume attributes (task configuration), a read-only copy.")},
    {Py_tp_getset, VOLUME_ATTRIBUTES},
    {0, nullptr},
};

// Like VOLUME_SLOTS, there is no comparison slot, so two copies of equal records still compare
// unequal.
PyType_Slot SWEEP_SLOTS[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_instance<S>)},
    {Py_tp_doc, const_cast<char*>("SIGMET/IRIS attributes of one sweep, a read-only copy.")},
    {Py_tp_getset, SWEEP_ATTRIBUTES},
    {0, nullptr},
};

// The text before the last dot of the name becomes the class's __module__, so these classes report
// the builtins module. The basic size covers the Instance wrapper around the content.
PyType_Spec VOLUME_SPEC = {"builtins.SigmetVolumeAttrs", sizeof(Instance<V>), 0, CLASS_FLAGS, VOLUME_SLOTS};
PyType_Spec SWEEP_SPEC = {"builtins.SigmetSweepAttrs", sizeof(Instance<S>), 0, CLASS_FLAGS, SWEEP_SLOTS};

}  // namespace

// The class is built from VOLUME_SPEC on first use and the same object is returned afterwards.
PyTypeObject* PySigmetVolumeAttrs::type() { return class_object<PySigmetVolumeAttrs>(VOLUME_SPEC); }

// The record is moved into the new content, so the caller's copy is what the Python object owns.
PyObject* PySigmetVolumeAttrs::create(SigmetVolumeAttrs record) {
    return create_instance(PySigmetVolumeAttrs{std::move(record)});
}

PyTypeObject* PySigmetSweepAttrs::type() { return class_object<PySigmetSweepAttrs>(SWEEP_SPEC); }

PyObject* PySigmetSweepAttrs::create(SigmetSweepAttrs record) {
    return create_instance(PySigmetSweepAttrs{std::move(record)});
}

}  // namespace vorlan::py
