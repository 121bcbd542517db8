// The two NEXRAD Level II attribute classes.
#include "nexrad_attrs.hpp"

#include "py_ref.hpp"
#include "record_getters.hpp"

namespace vorlan::py {
namespace {

using V = PyNexradVolumeAttrs;
using S = PyNexradSweepAttrs;
using VA = NexradVolumeAttrs;
using SA = NexradSweepAttrs;

// A new list of new NexradSweepAttrs objects, one per record, in order.
PyObject* sweep_attrs(const V& content) {
    // create takes its record by value, so each list item gets its own copy of the sweep record.
    const auto& records = content.record.sweep_attrs;
    // PyList_New leaves every slot null; a failure part way releases the list with the remaining
    // slots still null.
    PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(records.size())));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < records.size(); ++i) {
        PyObject* item = S::create(records[i]);
        if (item == nullptr) return nullptr;
        // PyList_SET_ITEM steals the new reference, so the item needs no release of its own; it is
        // meant for filling a fresh list like this one.
        PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item);
    }
    return list.release();
}

// (start, end) per sweep, None for a sweep without ray times.
PyObject* sweep_time_ranges(const V& content) {
    // Each entry is an optional pair of first and last ray times.
    const auto& ranges = content.record.sweep_time_ranges;
    PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(ranges.size())));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        // A pair becomes a tuple of two floats, e.g. (10.0, 25.5); an empty entry becomes a new
        // reference to None, so the list length still equals the number of entries.
        PyObject* item = ranges[i] ? Py_BuildValue("(dd)", ranges[i]->first, ranges[i]->second) : Py_NewRef(Py_None);
        if (item == nullptr) return nullptr;
        PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item);
    }
    return list.release();
}

// Each field_attribute pairs a member pointer of NexradVolumeAttrs with an attribute name and doc;
// the two list attributes have their own getters because they build a new list on each access.
PyGetSetDef VOLUME_ATTRIBUTES[] = {
    field_attribute<V, &VA::dynamic_scan_type>("dynamic_scan_type", "Dynamic scanning mode: \"SAILS x N\", \"SAILS\", \"MRLE x N\", \"MRLE\" or \"standard\"."),
    field_attribute<V, &VA::mpda_vcp>("mpda_vcp", "Whether the coverage pattern is an MPDA pattern."),
    field_attribute<V, &VA::base_tilt_vcp>("base_tilt_vcp", "Whether the coverage pattern uses base tilts."),
    field_attribute<V, &VA::num_base_tilts>("num_base_tilts", "Number of base tilts."),
    field_attribute<V, &VA::vcp_truncated>("vcp_truncated", "Whether the coverage pattern is truncated."),
    field_attribute<V, &VA::vcp_sequence_active>("vcp_sequence_active", "Whether a coverage-pattern sequence is active."),
    field_attribute<V, &VA::number_elevation_cuts>("number_elevation_cuts", "Number of elevation cuts the coverage pattern declares."),
    field_attribute<V, &VA::doppler_velocity_resolution>("doppler_velocity_resolution", "Doppler velocity resolution, m/s; NaN when the code is unknown."),
    field_attribute<V, &VA::vcp_pulse_width>("vcp_pulse_width", "Pulse width: \"short\", \"long\" or empty."),
    field_attribute<V, &VA::avset_enabled>("avset_enabled", "Whether AVSET is enabled (RDA status)."),
    field_attribute<V, &VA::ebc_enabled>("ebc_enabled", "Whether EBC is enabled (RDA status)."),
    field_attribute<V, &VA::super_res_status>("super_res_status", "Super-resolution status (RDA status)."),
    field_attribute<V, &VA::rda_build_number>("rda_build_number", "RDA software build number as transmitted (RDA status)."),
    field_attribute<V, &VA::operational_mode>("operational_mode", "RDA operational mode (RDA status)."),
    field_attribute<V, &VA::actual_elevation_cuts>("actual_elevation_cuts", "Number of sweeps actually decoded."),
    {"sweep_attrs", getter<V, sweep_attrs>, nullptr, "A new list of NexradSweepAttrs, one per decoded sweep, in sweep order.", nullptr},
    {"sweep_time_ranges", getter<V, sweep_time_ranges>, nullptr, "Per decoded sweep, (first, last) ray time in Unix seconds, or None.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The per-cut fields, exposed the same way through member pointers of NexradSweepAttrs.
PyGetSetDef SWEEP_ATTRIBUTES[] = {
    field_attribute<S, &SA::waveform_type>("waveform_type", "Waveform of the elevation cut, as a label or a decimal code."),
    field_attribute<S, &SA::channel_config>("channel_config", "Channel configuration of the cut, as a label or a decimal code."),
    field_attribute<S, &SA::super_resolution>("super_resolution", "Super-resolution control bits of the cut."),
    field_attribute<S, &SA::sails_cut>("sails_cut", "Whether the cut is a SAILS cut."),
    field_attribute<S, &SA::sails_sequence_number>("sails_sequence_number", "SAILS sequence number."),
    field_attribute<S, &SA::mrle_cut>("mrle_cut", "Whether the cut is an MRLE cut."),
    field_attribute<S, &SA::mrle_sequence_number>("mrle_sequence_number", "MRLE sequence number."),
    field_attribute<S, &SA::mpda_cut>("mpda_cut", "Whether the cut is an MPDA cut."),
    field_attribute<S, &SA::base_tilt_cut>("base_tilt_cut", "Whether the cut is a base tilt."),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Both classes share dealloc_instance and compare_records, each specialised for its own content
// type; neither defines methods, so Python reads fields only.
PyType_Slot VOLUME_SLOTS[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_instance<V>)},
    {Py_tp_doc, const_cast<char*>("NEXRAD Level II volume attributes (coverage pattern and RDA status), a read-only "
                                  "copy. Supports == and != field by field (a NaN field is unequal to itself).")},
    {Py_tp_getset, VOLUME_ATTRIBUTES},
    {Py_tp_richcompare, reinterpret_cast<void*>(compare_records<V>)},
    {0, nullptr},
};

PyType_Slot SWEEP_SLOTS[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_instance<S>)},
    {Py_tp_doc, const_cast<char*>("NEXRAD Level II attributes of one elevation cut, a read-only copy. Supports == "
                                  "and != field by field.")},
    {Py_tp_getset, SWEEP_ATTRIBUTES},
    {Py_tp_richcompare, reinterpret_cast<void*>(compare_records<S>)},
    {0, nullptr},
};

// Each instance size is that of Instance over its content type, and the "builtins." prefix becomes
// each class's __module__.
PyType_Spec VOLUME_SPEC = {"builtins.NexradVolumeAttrs", sizeof(Instance<V>), 0, CLASS_FLAGS, VOLUME_SLOTS};
PyType_Spec SWEEP_SPEC = {"builtins.NexradSweepAttrs", sizeof(Instance<S>), 0, CLASS_FLAGS, SWEEP_SLOTS};

}  // namespace

// Class objects are built from their specs on first use.
PyTypeObject* PyNexradVolumeAttrs::type() { return class_object<PyNexradVolumeAttrs>(VOLUME_SPEC); }

// Moves the record into new content and creates the instance; sweep_attrs above relies on the
// sweep counterpart for each list item.
PyObject* PyNexradVolumeAttrs::create(NexradVolumeAttrs record) {
    return create_instance(PyNexradVolumeAttrs{std::move(record)});
}

PyTypeObject* PyNexradSweepAttrs::type() { return class_object<PyNexradSweepAttrs>(SWEEP_SPEC); }

// The same as the volume class, for one sweep's record.
PyObject* PyNexradSweepAttrs::create(NexradSweepAttrs record) {
    return create_instance(PyNexradSweepAttrs{std::move(record)});
}

}  // namespace vorlan::py
