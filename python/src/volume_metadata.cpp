// The VolumeMetadata class: site, coverage, sweep inventory and attributes.
#include "volume_metadata.hpp"

#include "nexrad_attrs.hpp"
#include "py_ref.hpp"
#include "record_getters.hpp"
#include "repr_text.hpp"
#include "sigmet_attrs.hpp"

namespace vorlan::py {
namespace {

using M = PyVolumeMetadata;
using R = VolumeMetadata;

// The count is the length of the group-name list, not of the fixed-angle list.
PyObject* num_sweeps(const M& content) { return to_py(content.record.sweep_group_names.size()); }
// Each list getter builds a new Python list per access from the record's vector.
PyObject* sweep_fixed_angles(const M& content) { return to_py_list(content.record.sweep_fixed_angles); }
PyObject* sweep_group_names(const M& content) { return to_py_list(content.record.sweep_group_names); }
PyObject* incomplete_sweeps(const M& content) { return to_py_list(content.record.incomplete_sweeps); }
// The enum is given as its label text, not its number.
PyObject* platform_type(const M& content) { return to_py(label(content.record.platform_type)); }
// The time is formatted to whole seconds, so any fraction is dropped.
PyObject* time_coverage_start(const M& content) {
    return to_py(content.record.time_coverage_start.format_iso_seconds());
}
PyObject* time_coverage_end(const M& content) { return to_py(content.record.time_coverage_end.format_iso_seconds()); }

// A new dict holding a copy of every attribute.
PyObject* attributes(const M& content) {
    // steal takes over the new dict's reference. release() hands it to the caller only after every
    // item is in.
    PyRef dict = PyRef::steal(PyDict_New());
    // If PyDict_New fails, its error is already set, so null is passed straight on.
    if (!dict) return nullptr;
    // Each key and value is converted anew, so the dict shares nothing with the record.
    for (const auto& [key, value] : content.record.attributes) {
        PyRef py_key = PyRef::steal(to_py(key));
        PyRef py_value = PyRef::steal(to_py(value));
        // A failed conversion or insertion stops the loop with null. PyDict_SetItem adds its own
        // references, so the PyRefs still drop theirs.
        if (!py_key || !py_value || PyDict_SetItem(dict.get(), py_key.get(), py_value.get()) < 0) return nullptr;
    }
    return dict.release();
}

// None for a record without the NEXRAD block; otherwise a new copy object on each read.
PyObject* nexrad_attrs(const M& content) {
    if (!content.record.nexrad_attrs) return Py_NewRef(Py_None);
    return PyNexradVolumeAttrs::create(*content.record.nexrad_attrs);
}

PyObject* sigmet_attrs(const M& content) {
    if (!content.record.sigmet_attrs) return Py_NewRef(Py_None);
    return PySigmetVolumeAttrs::create(*content.record.sigmet_attrs);
}

// Example: an instrument named ABCD at 35.33312, -97.27775, altitude 370, with 14 group names,
// reads VolumeMetadata(instrument='ABCD', lat=35.3331, lon=-97.2778, alt=370.0, sweeps=14). A
// missing position shows as NaN.
PyObject* repr(const M& content) {
    const R& r = content.record;
    std::string text = "VolumeMetadata(instrument='" + r.instrument_name + "', lat=" + fixed_text(r.latitude, 4) +
                       ", lon=" + fixed_text(r.longitude, 4) + ", alt=" + fixed_text(r.altitude, 1) +
                       ", sweeps=" + std::to_string(r.sweep_group_names.size()) + ")";
    return to_py(text);
}

// Plain fields use field_attribute, and derived or converted ones use their own getter. No entry
// has a setter.
PyGetSetDef ATTRIBUTES[] = {
    field_attribute<M, &R::instrument_name>("instrument_name", "Radar identifier or site name."),
    field_attribute<M, &R::latitude>("latitude", "Site latitude, degrees north; NaN when the source has no position."),
    field_attribute<M, &R::longitude>("longitude", "Site longitude, degrees east; NaN when the source has no position."),
    field_attribute<M, &R::altitude>("altitude", "Site altitude, metres above mean sea level; NaN when unknown."),
    {"sweep_fixed_angles", getter<M, sweep_fixed_angles>, nullptr, "Fixed angle of each sweep, degrees (a new list).", nullptr},
    {"sweep_group_names", getter<M, sweep_group_names>, nullptr, "Group name of each sweep, \"sweep_0\", ... (a new list).", nullptr},
    {"num_sweeps", getter<M, num_sweeps>, nullptr, "Number of sweep group names.", nullptr},
    {"incomplete_sweeps", getter<M, incomplete_sweeps>, nullptr, "Positions, among all decoded sweeps, of the sweeps known to be partial.", nullptr},
    field_attribute<M, &R::institution>("institution", "Operating institution; may be empty."),
    {"attributes", getter<M, attributes>, nullptr,
     "Free-form volume attributes (a new dict on each access). For CfRadial1, \"time_units\": the units of the "
     "file's time variable, in which SweepData.time is given, when it has them.",
     nullptr},
    field_attribute<M, &R::volume_number>("volume_number", "Volume sequence number; 0 when not set."),
    {"time_coverage_start", getter<M, time_coverage_start>, nullptr, "Start of the volume, \"YYYY-MM-DDTHH:MM:SSZ\" (UTC, fraction dropped).", nullptr},
    {"time_coverage_end", getter<M, time_coverage_end>, nullptr, "End of the volume, \"YYYY-MM-DDTHH:MM:SSZ\" (UTC, fraction dropped).", nullptr},
    {"platform_type", getter<M, platform_type>, nullptr, "Platform kind: \"fixed\", \"vehicle\", \"ship\", \"aircraft\" or \"satellite\".", nullptr},
    {"nexrad_attrs", getter<M, nexrad_attrs>, nullptr, "A new NexradVolumeAttrs copy, or None for other formats.", nullptr},
    {"sigmet_attrs", getter<M, sigmet_attrs>, nullptr, "A new SigmetVolumeAttrs copy, or None for other formats.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Without a comparison slot, two metadata objects are equal only when they are the same object.
PyType_Slot SLOTS[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_instance<M>)},
    {Py_tp_doc, const_cast<char*>("Volume-level metadata, as returned by VolumeData.metadata and by the scan "
                                  "functions: site position (degrees, metres), time coverage, sweep inventory and "
                                  "attributes. A read-only copy that never changes.")},
    {Py_tp_getset, ATTRIBUTES},
    {Py_tp_repr, reinterpret_cast<void*>(shared_access<M, repr>)},
    {0, nullptr},
};

// The basic size covers the Instance wrapper around the held record.
PyType_Spec TYPE_SPEC = {"builtins.VolumeMetadata", sizeof(Instance<M>), 0, CLASS_FLAGS, SLOTS};

}  // namespace

// The class is built from TYPE_SPEC on first use and reused after that.
PyTypeObject* PyVolumeMetadata::type() { return class_object<PyVolumeMetadata>(TYPE_SPEC); }

// The record is moved into the new instance's content.
PyObject* PyVolumeMetadata::create(VolumeMetadata record) { return create_instance(PyVolumeMetadata{std::move(record)}); }

}  // namespace vorlan::py
